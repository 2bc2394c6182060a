/*
 * Applies vertex arrays in a live GL context and reads the state back, or draws and reads pixels,
 * to check that GL's attribute arrays follow the current VertexArray. The first group covers the
 * fixed-function arrays and the change to generic attributes, with data in client memory. The
 * second places two arrays in one buffer and checks offsets, uploads and locations shared between
 * slots. Tests skip themselves where the context lacks what they need.
 */
#include "gl/vertexarray.h"

#include "gl/buffer.h"
#include "gl/extensions/arb_multitexture.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/testing/glenvironment.h"
#include "gl/extensions/utils.h"
#include "gl/testing/drawing.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Qor::GL {
namespace {

// Skipping in SetUp() keeps the test body from running, so the tests can call fixed-function entry
// points without checking again.
class LegacyVertexArray : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QOR_legacy_features || !ARB_multitexture)
            GTEST_SKIP() << "no fixed-function arrays in this context";
    }
};

const void *client_pointer(GLenum which)
{
    void *pointer = nullptr;
    glGetPointerv(which, &pointer);
    return pointer;
}

// The texture-coordinate state belongs to the active client unit, so that unit is selected for the
// query. Unit 0 is put back because VertexArray expects to find it active.
bool client_enabled(GLenum array, unsigned unit = 0)
{
    glClientActiveTexture(GL_TEXTURE0 + unit);
    const bool enabled = glIsEnabled(array);
    glClientActiveTexture(GL_TEXTURE0);
    return enabled;
}

int attrib_i(unsigned index, GLenum what)
{
    GLint value = 0;
    glGetVertexAttribiv(index, what, &value);
    return value;
}

std::uintptr_t attrib_pointer(unsigned index)
{
    void *pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// slot counts floats from the start of the data here, not entries of the slot table.
const char *data_at(const VertexArray &array, unsigned slot)
{
    return reinterpret_cast<const char *>(array.get_data().data() + slot);
}

TEST_F(LegacyVertexArray, SwitchingArraysChangesOnlyWhatDiffers)
{
    // The inner parentheses make the commas join the components into one format instead of
    // separating constructor arguments.
    VertexArray lit((VERTEX3, NORMAL3));
    lit.append();
    VertexArray textured((VERTEX3, TEXCOORD2));
    textured.append();

    lit.apply(true);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_EQ(client_pointer(GL_NORMAL_ARRAY_POINTER), data_at(lit, 3));

    textured.apply(true);
    EXPECT_EQ(VertexArray::current(), &textured);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(client_pointer(GL_VERTEX_ARRAY_POINTER), data_at(textured, 0));
    // Three position floats and two texture coordinates make 5 x 4 = 20 bytes.
    EXPECT_EQ(get_i(GL_VERTEX_ARRAY_STRIDE), 20);
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(client_enabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(client_pointer(GL_TEXTURE_COORD_ARRAY_POINTER), data_at(textured, 3));
    EXPECT_EQ(get_i(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);

    // Client memory may move when it grows: every apply points GL at it again.
    for (int i = 0; i < 100; ++i)
        textured.append();
    textured.apply(true);
    EXPECT_EQ(client_pointer(GL_VERTEX_ARRAY_POINTER), data_at(textured, 0));
}

TEST_F(LegacyVertexArray, TextureUnitsOtherThanZero)
{
    // The number after the component is the texture unit.
    VertexArray array((VERTEX2, TEXCOORD2, 2));
    array.append();
    array.apply(true);
    EXPECT_TRUE(client_enabled(GL_TEXTURE_COORD_ARRAY, 2));
    EXPECT_FALSE(client_enabled(GL_TEXTURE_COORD_ARRAY, 0));
    EXPECT_EQ(get_i(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(LegacyVertexArray, ModeChangeWithdrawsTheClientArrays)
{
    VertexArray legacy((VERTEX3, TEXCOORD2, 1));
    legacy.append();
    legacy.apply(true);
    ASSERT_TRUE(client_enabled(GL_TEXTURE_COORD_ARRAY, 1));

    // Three position floats come first, so the color bytes start at float 3; color also happens to
    // have location 3.
    VertexArray generic((VERTEX3, COLOR4_UBYTE));
    generic.append();
    generic.apply(false);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(client_enabled(GL_TEXTURE_COORD_ARRAY, 1));
    EXPECT_TRUE(attrib_i(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    EXPECT_TRUE(attrib_i(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    EXPECT_EQ(attrib_i(3, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    EXPECT_TRUE(attrib_i(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
    EXPECT_EQ(attrib_i(3, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    EXPECT_EQ(attrib_pointer(3), reinterpret_cast<std::uintptr_t>(data_at(generic, 3)));

    // The array is current, so the reset must disable location 3 although the new format has no
    // color to replace it.
    generic.reset((VERTEX2));
    EXPECT_FALSE(attrib_i(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
}

TEST_F(LegacyVertexArray, ResetOrDestructionOfTheCurrentArrayWithdrawsIt)
{
    auto array = std::make_unique<VertexArray>((VERTEX3, NORMAL3, COLOR4_FLOAT));
    array->append();
    array->apply(true);
    ASSERT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    // Its arrays would point into the discarded data.
    array->reset((VERTEX2));
    EXPECT_EQ(VertexArray::current(), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    array->append();
    array->apply(true);
    ASSERT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    // This resets the unique_ptr and so destroys the array, unlike the call through the arrow
    // above.
    array.reset();
    EXPECT_EQ(VertexArray::current(), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

// A color holds for the vertices after it, so three corners at the lower left become red and three
// at the upper right green.
void fill_two_triangles(VertexArray &array)
{
    VertexArray::Loader builder(array);
    builder.color(1, 0, 0);
    builder.vertex(-1, -1);
    builder.vertex(0, -1);
    builder.vertex(-1, 0);
    builder.color(0, 1, 0);
    builder.vertex(1, 1);
    builder.vertex(0, 1);
    builder.vertex(1, 0);
}

void expect_two_triangles()
{
    using Pixel = Testing::Rgb;
    EXPECT_EQ(Testing::read_pixel(4, 4), (Pixel{255, 0, 0}));
    EXPECT_EQ(Testing::read_pixel(60, 60), (Pixel{0, 255, 0}));
    // The lower right corner lies outside both triangles and must keep the clear color.
    EXPECT_EQ(Testing::read_pixel(60, 4), (Pixel{0, 0, 0}));
}

TEST_F(LegacyVertexArray, DrawsFromClientMemory)
{
    VertexArray array((VERTEX2, COLOR4_UBYTE));
    fill_two_triangles(array);
    array.apply(true);
    Testing::clear_to_black();
    Testing::draw_arrays(GL_TRIANGLES, 0, 6);
    expect_two_triangles();
}

TEST_F(LegacyVertexArray, DrawsGenericAttributesFromClientMemory)
{
    if (!Testing::ColorProgram::is_supported())
        GTEST_SKIP() << "no shaders";
    VertexArray array((VERTEX3, COLOR4_FLOAT));
    fill_two_triangles(array);
    Testing::ColorProgram program;
    program.use();
    array.apply(false);
    Testing::clear_to_black();
    Testing::draw_arrays(GL_TRIANGLES, 0, 6);
    expect_two_triangles();
}

// A vertex array object to hold generic attributes where the context has no default one.
class ScratchVertexArrayObject {
public:
    // Without the extension id_ stays 0, and the destructor then leaves GL alone.
    ScratchVertexArrayObject()
    {
        if (ARB_vertex_array_object) {
            glGenVertexArrays(1, &id_);
            glBindVertexArray(id_);
        }
    }
    ~ScratchVertexArrayObject()
    {
        if (id_) {
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &id_);
        }
    }

private:
    GLuint id_ = 0;
};

TEST(VertexArrayInBuffer, PointersAreOffsetsIntoTheBuffer)
{
    if (!ARB_vertex_shader)
        GTEST_SKIP() << "no generic vertex attributes";
    // Declared first and so destroyed last: the vertex arrays disable their attributes on
    // destruction while this object is still bound.
    ScratchVertexArrayObject vao;
    Buffer buffer(ARRAY_BUFFER);
    VertexArray first((VERTEX3, NORMAL3));
    VertexArray second((VERTEX3, NORMAL3, ATTRIB2, 6));
    first.use_buffer(&buffer);
    // Places the data of second behind that of first in the same buffer.
    second.use_buffer(&buffer, &first);
    for (int i = 0; i < 4; ++i)
        first.append();
    // Four vertices of 6 floats take 4 x 6 x 4 = 96 bytes, which is where second begins.
    ASSERT_EQ(first.get_data_size(), 96u);
    second.append()[6] = 42;
    ASSERT_EQ(second.get_offset(), 96u);

    second.apply(false);
    EXPECT_EQ(attrib_pointer(0), 96u);
    // The normal follows three floats, 12 bytes, and attribute 6 follows six floats, 24 bytes.
    // With its own two floats a vertex has 8 floats, hence the stride of 32.
    EXPECT_EQ(attrib_pointer(2), 96u + 12);
    EXPECT_EQ(attrib_pointer(6), 96u + 24);
    EXPECT_EQ(attrib_i(6, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 32);
    // The attribute keeps its own reference to the buffer, although apply() has unbound it from
    // ARRAY_BUFFER.
    EXPECT_EQ(attrib_i(6, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<int>(buffer.get_id()));
    EXPECT_FALSE(second.is_dirty());
    EXPECT_EQ(Buffer::current(ARRAY_BUFFER), nullptr);
    EXPECT_EQ(get_i(GL_ARRAY_BUFFER_BINDING), 0);

    // A clean array applied again changes nothing; a changed one is uploaded again.
    glDisableVertexAttribArray(6);
    // Location 6 was disabled behind the array's back, so it would come on again if apply()
    // repeated the enable calls.
    second.apply(false);
    EXPECT_FALSE(attrib_i(6, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    second.modify(0);
    // The dirty array is uploaded and its pointers are set, but its old and new tables are the
    // same, so location 6 is still not enabled.
    second.apply(false);
    EXPECT_FALSE(attrib_i(6, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    EXPECT_FALSE(second.is_dirty());
    // Brings GL back in line with what the current array is taken to have enabled.
    glEnableVertexAttribArray(6);
}

TEST(VertexArrayInBuffer, SlotsSharingALocationKeepItEnabled)
{
    if (!ARB_vertex_shader)
        GTEST_SKIP() << "no generic vertex attributes";
    ScratchVertexArrayObject vao;
    // Each pair holds two formats in different slots that use the same attribute location.
    const struct {
        VertexFormat generic;
        VertexFormat standard;
        unsigned location;
    } cases[] = {
        {(ATTRIB3, 0), VERTEX3, 0},
        {(ATTRIB3, 2), NORMAL3, 2},
        {(ATTRIB4, 3), COLOR4_FLOAT, 3},
        {(ATTRIB2, 8), TEXCOORD2, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        Buffer buffer(ARRAY_BUFFER);
        VertexArray generic(c.generic);
        VertexArray standard(c.standard);
        generic.use_buffer(&buffer);
        standard.use_buffer(&buffer, &generic);
        generic.append();
        standard.append();
        // Goes there and back, so the slot being left comes once after and once before the slot
        // being entered in the walk over the tables.
        for (VertexArray *array : {&generic, &standard, &generic}) {
            array->apply(false);
            EXPECT_TRUE(attrib_i(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
            // Each format has a single component at offset 0, so the pointer equals the array's
            // place in the buffer: 0 for generic and, in the first case, 3 x 4 = 12 for standard.
            EXPECT_EQ(attrib_pointer(c.location), array->get_offset());
        }
    }
}

} // namespace
} // namespace Qor::GL
