/*
 * Runs vertex array objects against a real GL context and reads the result back, from attribute
 * queries at first and from drawn pixels at the end. The fixture makes arrays that each sit at the
 * start of their own buffer, as the setters demand. Contexts with named updates get changes at
 * once and others at the next bind, so the helpers choose their queries by that difference and two
 * of the tests cover one path each. The rest bind the object before they query it, which gives the
 * same state on both paths.
 */
#include "gl/vertexarrayobject.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_draw_instanced.h"
#include "gl/extensions/arb_instanced_arrays.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_attrib_binding.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/utils.h"
#include "gl/testing/drawing.h"
#include "gl/testing/entrypointswap.h"
#include "gl/vertexarray.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Qor::GL {
namespace {

using Testing::ColorProgram;
using Pixel = Testing::Rgb;

// Reads the state of the vertex array object bound at the time, so a test must bind its own first.
int attrib_i(unsigned index, GLenum what)
{
    GLint value = 0;
    glGetVertexAttribiv(index, what, &value);
    return value;
}

// For an attribute that reads from a buffer, GL's pointer is really a byte offset into that
// buffer.
std::uintptr_t attrib_pointer(unsigned index)
{
    void *pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Repeats the condition of the private function in VertexArrayObject, so that the tests expect the
// path it takes.
bool has_named_updates()
{
    return ARB_direct_state_access && ARB_vertex_attrib_binding;
}

// Named updates set attribute formats and buffer bindings, whose offset and stride GL reports
// apart from those of attribute pointers.
std::uintptr_t attrib_offset(unsigned index)
{
    if (!has_named_updates())
        return attrib_pointer(index);
    return static_cast<std::uintptr_t>(attrib_i(index, GL_VERTEX_ATTRIB_RELATIVE_OFFSET));
}

int attrib_stride(unsigned index)
{
    if (!has_named_updates())
        return attrib_i(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE);
    using GetIntegerIndexed = void (*)(GLenum, GLuint, GLint *);
    // The stride belongs to a binding point, not to the attribute. So the attribute is first asked
    // for its binding, 0 for vertices or 1 for instances, and the stride is then read at that
    // index.
    const auto get = reinterpret_cast<GetIntegerIndexed>(get_proc_address("glGetIntegeri_v"));
    GLint stride = 0;
    get(GL_VERTEX_BINDING_STRIDE, static_cast<GLuint>(attrib_i(index, GL_VERTEX_ATTRIB_BINDING)),
        &stride);
    return stride;
}

class VertexArrayObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the tests can use vertex
        // array objects and shader attributes without asking again.
        if (!ARB_vertex_array_object || !ColorProgram::is_supported())
            GTEST_SKIP() << "no vertex array objects or no shaders";
    }

    void TearDown() override { VertexArrayObject::unbind(); }

    // An array of n vertices alone in its own buffer.
    std::unique_ptr<VertexArray> make_array(const VertexFormat &format, unsigned n = 3)
    {
        auto array = std::make_unique<VertexArray>(format);
        buffers_.push_back(std::make_unique<Buffer>(ARRAY_BUFFER));
        array->use_buffer(buffers_.back().get());
        // With n = 0 the array stays empty, for tests that load their own vertices and then call
        // update_buffer themselves.
        for (unsigned i = 0; i < n; ++i)
            array->append();
        array->update_buffer();
        return array;
    }

    // Owned by the fixture, so the buffers outlive the arrays and vertex array objects that are
    // local to a test body.
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

// The components take 12, 12, 4 and 8 bytes, which gives the offsets 0, 12, 24 and 28 and the
// stride of 36. Position, normal, colour and texture unit 0 are attributes 0, 2, 3 and 8.
TEST_F(VertexArrayObjectTest, AttributesOfTheFormat)
{
    auto array = make_array((VERTEX3, NORMAL3, COLOR4_UBYTE, TEXCOORD2));
    VertexArrayObject vao;
    vao.set_vertex_array(*array);
    vao.bind();
    EXPECT_EQ(VertexArrayObject::current(), &vao);
    EXPECT_NE(get_i(GL_VERTEX_ARRAY_BINDING), 0);
    const struct {
        unsigned index;
        int size;
        int type;
        bool normalized;
        // In bytes from the start of the vertex.
        std::uintptr_t offset;
    } attributes[] = {{0, 3, GL_FLOAT, false, 0}, {2, 3, GL_FLOAT, false, 12},
                      {3, 4, GL_UNSIGNED_BYTE, true, 24}, {8, 2, GL_FLOAT, false, 28}};
    for (const auto &a : attributes) {
        SCOPED_TRACE(a.index);
        EXPECT_TRUE(attrib_i(a.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
        EXPECT_EQ(attrib_i(a.index, GL_VERTEX_ATTRIB_ARRAY_SIZE), a.size);
        EXPECT_EQ(attrib_i(a.index, GL_VERTEX_ATTRIB_ARRAY_TYPE), a.type);
        EXPECT_EQ(attrib_i(a.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), a.normalized);
        EXPECT_EQ(attrib_stride(a.index), 36);
        EXPECT_EQ(attrib_offset(a.index), a.offset);
        EXPECT_EQ(attrib_i(a.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                  static_cast<int>(array->get_buffer()->get_id()));
    }
    // Attribute 1 is not in the format, so nothing may have enabled it.
    EXPECT_FALSE(attrib_i(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    // Setting attributes may bind the array's buffer for a while, but nothing was bound before and
    // so nothing may be left.
    EXPECT_EQ(Buffer::current(ARRAY_BUFFER), nullptr);
}

TEST_F(VertexArrayObjectTest, ArrayBufferBindingIsLeftAsItWas)
{
    auto array = make_array((VERTEX3));
    Buffer other(ARRAY_BUFFER);
    // Bound beforehand, so that a setter which forgot to restore the binding, or took its buffer
    // from it, would show up below.
    other.bind_to(ARRAY_BUFFER);
    VertexArrayObject vao;
    vao.set_vertex_array(*array);
    vao.bind();
    EXPECT_EQ(attrib_i(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<int>(array->get_buffer()->get_id()));
    // Both views are compared: the binding that Buffer has on record and the one GL reports. If
    // they differed, later binds could be skipped wrongly.
    EXPECT_EQ(Buffer::current(ARRAY_BUFFER), &other);
    EXPECT_EQ(get_i(GL_ARRAY_BUFFER_BINDING), static_cast<int>(other.get_id()));
}

// Counts the attribute calls of vertex array objects without named updates while it lives.
class AttribCallCounter {
public:
    // Static because GL entry points are plain function pointers, which carry no object with them.
    // The constructor sets the counts back to zero, so one counter should live at a time.
    static inline int pointers = 0;
    static inline int divisors = 0;

    AttribCallCounter()
        : loaded_(load_entry_points())
        , pointer_(glVertexAttribPointer, count_pointer)
        , divisor_(glVertexAttribDivisor, count_divisor)
    {
        pointers = 0;
        divisors = 0;
    }

private:
    static bool load_entry_points()
    {
        // The conversion is made for its effect, as the result is thrown away; the divisor's entry
        // point is read only after it.
        static_cast<void>(static_cast<bool>(ARB_instanced_arrays));
        real_pointer = glVertexAttribPointer;
        real_divisor = glVertexAttribDivisor;
        return true;
    }
    static void count_pointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                              GLsizei stride, const void *pointer)
    {
        ++pointers;
        real_pointer(index, size, type, normalized, stride, pointer);
    }
    static void count_divisor(GLuint index, GLuint divisor)
    {
        ++divisors;
        // Null where instancing is absent; the call is still counted, which is what the test
        // needs.
        if (real_divisor)
            real_divisor(index, divisor);
    }

    static inline PFNGLVERTEXATTRIBPOINTERPROC real_pointer = nullptr;
    static inline PFNGLVERTEXATTRIBDIVISORPROC real_divisor = nullptr;
    // Must stay declared before the two swaps, as members are initialised in that order. The real
    // functions have to be saved before they are replaced; otherwise count_pointer would store
    // itself as the real one and recurse without end.
    bool loaded_;
    Testing::EntryPointSwap<PFNGLVERTEXATTRIBPOINTERPROC> pointer_;
    Testing::EntryPointSwap<PFNGLVERTEXATTRIBDIVISORPROC> divisor_;
};

TEST_F(VertexArrayObjectTest, WithoutNamedUpdatesChangesWaitForTheBind)
{
    if (has_named_updates())
        GTEST_SKIP() << "changes reach GL at once here";
    auto array = make_array((VERTEX3, NORMAL3, TEXCOORD2));
    VertexArrayObject vao;
    const AttribCallCounter counter;
    vao.set_vertex_array(*array);
    // The object is not bound yet, so the setter has only noted the change.
    EXPECT_EQ(AttribCallCounter::pointers, 0);
    vao.bind();
    // One call for each of the three components in the format.
    EXPECT_EQ(AttribCallCounter::pointers, 3);
    // Divisor 0 is GL's default; instancing may not even be there.
    EXPECT_EQ(AttribCallCounter::divisors, 0);
    // The object is already current, so this bind returns early and sends nothing again.
    vao.bind();
    EXPECT_EQ(AttribCallCounter::pointers, 3);
}

TEST_F(VertexArrayObjectTest, NamedUpdatesReachGLAtOnce)
{
    if (!has_named_updates())
        GTEST_SKIP() << "no named vertex array updates";
    auto array = make_array((VERTEX3, COLOR4_UBYTE));
    VertexArrayObject vao;
    vao.set_vertex_array(*array);
    // Never bound in this test: the queries below go by the object's name, which shows that the
    // setter alone reached GL.
    EXPECT_EQ(VertexArrayObject::current(), nullptr);
    GLint enabled = 0;
    glGetVertexArrayIndexediv(vao.get_id(), 3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_TRUE(enabled);
    GLint offset = 0;
    glGetVertexArrayIndexediv(vao.get_id(), 3, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
    // Attribute 3 is the packed colour, behind the three floats of the position: 3 * 4 = 12.
    EXPECT_EQ(offset, 12);
}

TEST_F(VertexArrayObjectTest, InstanceArrayAdvancesPerInstance)
{
    if (!ARB_instanced_arrays)
        GTEST_SKIP() << "no instanced arrays";
    auto vertices = make_array((VERTEX3));
    // The number after ATTRIB4 is the index of the generic attribute, so this is one component of
    // four floats at attribute 5.
    auto instances = make_array((ATTRIB4, 5), 2);
    VertexArrayObject vao;
    // Null is accepted before anything was set: the instance binding has no attributes yet, so
    // there is nothing to disable.
    vao.set_instance_array(nullptr);
    vao.set_vertex_array(*vertices);
    vao.set_instance_array(instances.get());
    vao.bind();
    EXPECT_EQ(attrib_i(5, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    // Divisor 1 moves attribute 5 on once per instance, while 0 moves the position on with each
    // vertex.
    EXPECT_EQ(attrib_i(5, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 1);
    EXPECT_EQ(attrib_i(0, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0);
    EXPECT_EQ(attrib_i(5, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<int>(instances->get_buffer()->get_id()));
}

TEST_F(VertexArrayObjectTest, ReplacedArraysLeaveNoStaleAttributes)
{
    if (!ARB_instanced_arrays)
        GTEST_SKIP() << "no instanced arrays";
    // Enables attributes 0, 2 and 8, and the instance array adds 5. The smaller array set later
    // keeps only 0, so the other three must go.
    auto full = make_array((VERTEX3, NORMAL3, TEXCOORD2));
    auto instances = make_array((ATTRIB4, 5), 2);
    auto small = make_array((VERTEX3));
    auto with_five = make_array((VERTEX3, ATTRIB4, 5));
    const auto enabled = [](unsigned index) {
        return attrib_i(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED) != 0;
    };
    VertexArrayObject vao;
    vao.set_vertex_array(*full);
    vao.set_instance_array(instances.get());
    vao.bind();
    ASSERT_TRUE(enabled(2) && enabled(8) && enabled(5));

    // Changed while bound, and while unbound (sent at the next bind without named updates).
    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound);
        // The object is still bound from the first pass, so the full state is rebuilt in GL before
        // the unbind. Without named updates, the next two setters then have to wait for the bind.
        if (!bound) {
            vao.set_vertex_array(*full);
            vao.set_instance_array(instances.get());
            VertexArrayObject::unbind();
        }
        vao.set_vertex_array(*small);
        vao.set_instance_array(nullptr);
        // Changes nothing in the first pass, where the object is bound already; in the second it
        // sends what was noted.
        vao.bind();
        EXPECT_TRUE(enabled(0));
        EXPECT_FALSE(enabled(2));
        EXPECT_FALSE(enabled(8));
        EXPECT_FALSE(enabled(5));

        // Attribute 5 now advances per vertex.
        vao.set_instance_array(instances.get());
        // Set after the instance array, so it takes attribute 5 over. The divisor must go back
        // from 1 to 0 and the buffer must change, although the attribute stays enabled throughout.
        vao.set_vertex_array(*with_five);
        EXPECT_TRUE(enabled(5));
        EXPECT_EQ(attrib_i(5, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0);
        EXPECT_EQ(attrib_i(5, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                  static_cast<int>(with_five->get_buffer()->get_id()));
        // The instance array lost it to the vertex array: dropping it keeps attribute 5.
        vao.set_instance_array(nullptr);
        EXPECT_TRUE(enabled(5));
    }
}

TEST_F(VertexArrayObjectTest, ArraysMustStartTheirBuffer)
{
    VertexArrayObject vao;
    // Has no buffer at all, the first of the two reasons for a refusal; second, placed behind
    // first in one buffer, is the other.
    VertexArray client((VERTEX3));
    client.append();
    Buffer buffer(ARRAY_BUFFER);
    VertexArray first((VERTEX3));
    VertexArray second((VERTEX3));
    first.use_buffer(&buffer);
    second.use_buffer(&buffer, &first);
    first.append();
    // Guards the setup: at offset 0 the array would be accepted and the loop below would test
    // nothing.
    ASSERT_NE(second.get_offset(), 0u);
    for (VertexArray *array : {&client, &second}) {
        try {
            vao.set_vertex_array(*array);
            ADD_FAILURE();
        } catch (const invalid_operation &e) {
            EXPECT_STREQ(e.what(), "VertexArrayObject::set_vertex_array");
        }
        // set_instance_array asks for the extension before it looks at the array, so this refusal
        // can be seen only where instancing exists.
        if (ARB_instanced_arrays) {
            EXPECT_THROW(vao.set_instance_array(array), invalid_operation);
        }
    }
    // A refused array is not stored, because the check comes before the slot changes.
    EXPECT_EQ(vao.get_vertex_array(), nullptr);
    // Taken out of its buffer after it was set: refused when the change reaches GL.
    vao.set_vertex_array(first);
    first.use_buffer(nullptr);
    vao.unbind();
    // Without named updates the bind throws, since it sends the change that waited. With them the
    // earlier setter has sent it already, the bind succeeds and the second setter throws, so the
    // block holds both calls.
    EXPECT_THROW(
        {
            vao.bind();
            vao.set_vertex_array(first);
        },
        invalid_operation);
}

TEST_F(VertexArrayObjectTest, OwnsTheElementArrayBindingWhileBound)
{
    Buffer own(ELEMENT_ARRAY_BUFFER);
    Buffer other(ELEMENT_ARRAY_BUFFER);
    // Made with no vertex array object bound, so it belongs to GL's default state and must be back
    // when the object goes.
    other.bind_to(ELEMENT_ARRAY_BUFFER);
    auto vao = std::make_unique<VertexArrayObject>();
    vao->set_index_buffer(&own);
    vao->bind();
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), &own);
    EXPECT_EQ(get_i(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<int>(own.get_id()));
    // Binding the buffer that the object already has is allowed; a different one is refused on the
    // next line, as it would change the object behind its back.
    own.bind_to(ELEMENT_ARRAY_BUFFER);
    EXPECT_THROW(other.bind_to(ELEMENT_ARRAY_BUFFER), invalid_operation);
    // Destroying the bound object unbinds it first, which brings back the binding made before it.
    vao.reset();
    EXPECT_EQ(VertexArrayObject::current(), nullptr);
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), &other);
    EXPECT_EQ(get_i(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<int>(other.get_id()));
    Buffer::unbind_from(ELEMENT_ARRAY_BUFFER);
}

TEST_F(VertexArrayObjectTest, DestroyedArraysAndIndexBufferLeaveIt)
{
    auto vertices = make_array((VERTEX3));
    auto instances = make_array((ATTRIB4, 5), 2);
    auto indices = std::make_unique<Buffer>(ELEMENT_ARRAY_BUFFER);
    VertexArrayObject vao;
    // Changed while unbound: without named updates the bind sends the changes.
    vao.set_vertex_array(*vertices);
    if (ARB_instanced_arrays)
        vao.set_instance_array(instances.get());
    vao.set_index_buffer(indices.get());
    // Each destructor empties the slot that held its object, so the getters return null and not a
    // dangling pointer.
    vertices.reset();
    instances.reset();
    indices.reset();
    EXPECT_EQ(vao.get_vertex_array(), nullptr);
    EXPECT_EQ(vao.get_instance_array(), nullptr);
    EXPECT_EQ(vao.get_index_buffer(), nullptr);
    // Noted changes may still be pending while their slots are empty: the vertex array is skipped,
    // the instance binding claims nothing and the index buffer is sent as 0.
    vao.bind();

    // And while bound.
    indices = std::make_unique<Buffer>(ELEMENT_ARRAY_BUFFER);
    vao.set_index_buffer(indices.get());
    ASSERT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), indices.get());
    indices.reset();
    // Buffer looks at the object's index buffer slot while it is bound, so emptying the slot
    // changes the current buffer too.
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), nullptr);
}

// Two triangles, lower left and upper right, each of one colour.
TEST_F(VertexArrayObjectTest, DrawsTrianglesFromBuffers)
{
    auto array = make_array((VERTEX2, COLOR4_UBYTE), 0);
    VertexArray::Loader loader(*array);
    // The colour stays in force for the three vertices that follow, until the next colour call.
    loader.color(1, 0, 0);
    loader.vertex(-1, -1);
    loader.vertex(0, -1);
    loader.vertex(-1, 0);
    loader.color(0, 1, 0);
    loader.vertex(1, 1);
    loader.vertex(0, 1);
    loader.vertex(1, 0);
    // The loader has written to the array only, so the new vertices must be sent to the buffer
    // before the draw.
    array->update_buffer();

    ColorProgram program;
    program.use();
    VertexArrayObject vao;
    vao.set_vertex_array(*array);
    vao.bind();
    Testing::clear_to_black();
    Testing::draw_arrays(GL_TRIANGLES, 0, 6);
    // The first pixel lies in the red triangle and the second in the green one. The third is in
    // neither and keeps the black of the clear.
    EXPECT_EQ(Testing::read_pixel(4, 4), (Pixel{255, 0, 0}));
    EXPECT_EQ(Testing::read_pixel(60, 60), (Pixel{0, 255, 0}));
    EXPECT_EQ(Testing::read_pixel(60, 4), (Pixel{0, 0, 0}));
}

TEST_F(VertexArrayObjectTest, DrawsInstances)
{
    // Two separate extensions are needed: one for the divisor, the other for the instanced draw
    // call.
    if (!ARB_instanced_arrays || !ARB_draw_instanced)
        GTEST_SKIP() << "no instancing";
    auto array = make_array((VERTEX2, COLOR4_FLOAT), 0);
    VertexArray::Loader loader(*array);
    loader.color(0, 0, 1);
    loader.vertex(-1, -1);
    loader.vertex(0, -1);
    loader.vertex(-1, 0);
    array->update_buffer();
    auto offsets = make_array((ATTRIB2, ColorProgram::offset), 0);
    VertexArray::Loader offset_loader(*offsets);
    for (float shift : {0.0f, 1.0f}) {
        offset_loader.attrib(ColorProgram::offset, shift, shift);
        // Only makes the loader append an entry: the format has no position, so the zeros are not
        // stored, while the offset set just before is.
        offset_loader.vertex(0, 0);
    }
    offsets->update_buffer();

    ColorProgram program;
    program.use();
    VertexArrayObject vao;
    vao.set_vertex_array(*array);
    vao.set_instance_array(offsets.get());
    vao.bind();
    Testing::clear_to_black();
    // Three vertices, drawn twice. The second instance reads the offset (1, 1), which moves the
    // triangle's corner from (-1, -1) to the centre at (0, 0).
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 2);
    glFinish();
    EXPECT_EQ(Testing::read_pixel(4, 4), (Pixel{0, 0, 255}));
    EXPECT_EQ(Testing::read_pixel(36, 36), (Pixel{0, 0, 255}));
    // Beyond the slanted edge of the shifted triangle, so it stays black; a triangle shifted too
    // far would colour it.
    EXPECT_EQ(Testing::read_pixel(60, 60), (Pixel{0, 0, 0}));
}

} // namespace
} // namespace Qor::GL
