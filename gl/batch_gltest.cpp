/*
 * Joins and draws index batches on a live GL context, checking both the stored indices and pixels
 * read back. What is expected depends on the context: with primitive restart, joined strips carry
 * a restart index, otherwise repeated indices. The join and copy tests compare index lists in
 * which restart values of each width are mapped to R. The drawing tests share a fixture whose
 * SetUp fills the vertices, picks a program or a client array and clears to black; a test then
 * draws and samples three points.
 */
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_draw_instanced.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/nv_primitive_restart.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/extensions/utils.h"
#include "gl/testing/drawing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

constexpr unsigned R = 0xFFFFFFFFu; // a restart index in an expected list

// The NV extension counts only together with the fixed-function features, so a core context
// without QOR_primitive_restart is expected to join strips by degenerate primitives.
bool context_has_restart()
{
    return QOR_primitive_restart || (NV_primitive_restart && QOR_legacy_features);
}

// The all-ones value of each width is the restart index, which leaves 0xFE as the largest ordinary
// index in bytes and 0xFFFE in shorts.
unsigned restart_of(DataType type)
{
    return type == UNSIGNED_BYTE ? 0xFF : type == UNSIGNED_SHORT ? 0xFFFF : 0xFFFFFFFF;
}

// The indices with restart indices written as R.
std::vector<unsigned> indices_of(const Batch &batch)
{
    std::vector<unsigned> result;
    for (unsigned i = 0; i < batch.size(); ++i) {
        const unsigned index = batch.get_index(i);
        // The stored restart value changes with the index type: 0xFF in a byte batch, 0xFFFF in a
        // short one. Mapping both to R lets one expected list serve for each width.
        result.push_back(index == restart_of(batch.get_index_type()) ? R : index);
    }
    return result;
}

// The result lies in no buffer; a test that wants it in one calls use_buffer itself.
Batch make_batch(PrimitiveType type, const std::vector<unsigned> &indices)
{
    Batch batch(type);
    batch.append(indices);
    return batch;
}

// Two pieces and the list expected after joining them, once for contexts with restart and once for
// those without. The two lists are equal where nothing has to be inserted between the pieces.
struct JoinCase {
    const char *name;
    PrimitiveType type;
    std::vector<unsigned> first, second;
    std::vector<unsigned> with_restart, degenerate;
};

// Without restart, the last index of the first piece and the first of the second are repeated
// until the second piece starts at an even position, which keeps its winding. After 0 1 2 3 come 3
// 4, so 4 5 6 starts at position 6; after 0 1 2 come 2 3 3, again position 6. A quad strip takes
// two of each, so that its vertex pairs stay aligned.
TEST(BatchJoin, JoinsPiecesByRestartOrDegeneratePrimitives)
{
    const JoinCase cases[] = {
        {"even strip",
         TRIANGLE_STRIP,
         {0, 1, 2, 3},
         {4, 5, 6},
         {0, 1, 2, 3, R, 4, 5, 6},
         {0, 1, 2, 3, 3, 4, 4, 5, 6}},
        {"odd strip",
         TRIANGLE_STRIP,
         {0, 1, 2},
         {3, 4, 5},
         {0, 1, 2, R, 3, 4, 5},
         {0, 1, 2, 2, 3, 3, 3, 4, 5}},
        {"quad strip",
         QUAD_STRIP,
         {0, 1, 2, 3},
         {4, 5, 6, 7},
         {0, 1, 2, 3, R, 4, 5, 6, 7},
         {0, 1, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7}},
        {"triangles", TRIANGLES, {0, 1, 2}, {3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"points", POINTS, {9}, {300}, {9, 300}, {9, 300}},
        {"onto empty", TRIANGLE_STRIP, {}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}},
        {"empty", TRIANGLE_STRIP, {0, 1, 2}, {}, {0, 1, 2}, {0, 1, 2}},
    };
    const bool restart = context_has_restart();
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch = make_batch(c.type, c.first);
        batch.append(make_batch(c.type, c.second));
        EXPECT_EQ(indices_of(batch), restart ? c.with_restart : c.degenerate);
        // Lists and joins with an empty side insert no restart index even where the context has
        // restart, so the flag must stay false for them.
        EXPECT_EQ(batch.has_restart(), restart && c.with_restart != c.degenerate);
    }
}

// These types have no degenerate form here, so joining depends on the context, while a different
// primitive type is refused on each context.
TEST(BatchJoin, LoopsStripsAndFansNeedRestart)
{
    Batch fan = make_batch(TRIANGLE_FAN, {0, 1, 2});
    EXPECT_TRUE(fan.can_append(TRIANGLE_STRIP) == false);
    EXPECT_TRUE(make_batch(TRIANGLE_STRIP, {}).can_append(TRIANGLE_STRIP));
    EXPECT_EQ(fan.can_append(TRIANGLE_FAN), context_has_restart());
    for (PrimitiveType type : {LINE_LOOP, LINE_STRIP, TRIANGLE_FAN}) {
        Batch batch = make_batch(type, {0, 1, 2});
        if (context_has_restart()) {
            batch.append(make_batch(type, {3, 4}));
            EXPECT_EQ(indices_of(batch), (std::vector<unsigned>{0, 1, 2, R, 3, 4}));
        } else {
            EXPECT_THROW(batch.append(make_batch(type, {3, 4})), unsupported_extension);
            // The refusal must come before anything is stored: the batch still has its three
            // indices.
            EXPECT_EQ(batch.size(), 3u);
        }
    }
    EXPECT_THROW(fan.append(make_batch(TRIANGLES, {0, 1, 2})), std::invalid_argument);
}

// The joined batch holds 0xFFFF as its restart value while the receiving one starts out in bytes.
// Both the inner restart and the new one between the batches must come out in the final width.
TEST(BatchJoin, RestartIndicesOfAJoinedBatchAreTranslated)
{
    if (!context_has_restart())
        GTEST_SKIP() << "no primitive restart";
    Batch wide = make_batch(TRIANGLE_STRIP, {300, 301, 302});
    wide.append(make_batch(TRIANGLE_STRIP, {303, 304, 305}));
    ASSERT_EQ(wide.get_index_type(), UNSIGNED_SHORT);

    Batch batch = make_batch(TRIANGLE_STRIP, {0, 1, 2});
    batch.append(wide);
    EXPECT_EQ(batch.get_index_type(), UNSIGNED_SHORT);
    EXPECT_EQ(indices_of(batch),
              (std::vector<unsigned>{0, 1, 2, R, 300, 301, 302, R, 303, 304, 305}));
    // Restart values stay out of the recorded range; otherwise the maximum would be 0xFFFF here.
    EXPECT_EQ(batch.get_max_index(), 305u);

    batch.set_data_type(UNSIGNED_INT);
    EXPECT_EQ(batch.get_index(3), 0xFFFFFFFFu);
    EXPECT_EQ(batch.get_max_index(), 305u);
    // Joining a batch to itself reads from the storage that is growing. The 11 indices become 11 +
    // 1 + 11 = 23, with the new restart at position 11 and the last index, 305, at 22.
    batch.append(batch);
    EXPECT_EQ(batch.size(), 23u);
    EXPECT_EQ(batch.get_index(11), 0xFFFFFFFFu);
    EXPECT_EQ(batch.get_index(22), 305u);
}

TEST(BatchJoin, RestartIndexFollowsWidening)
{
    if (!context_has_restart())
        GTEST_SKIP() << "no primitive restart";
    Batch batch = make_batch(TRIANGLE_STRIP, {0, 1, 2});
    batch.append(make_batch(TRIANGLE_STRIP, {3, 4, 5}));
    EXPECT_EQ(batch.get_index(3), 0xFFu);
    // 400 does not fit into bytes, so the stored 0xFF has to become 0xFFFF; copied as a plain
    // number it would turn into vertex 255.
    batch.append(400);
    EXPECT_EQ(batch.get_index(3), 0xFFFFu);
    EXPECT_EQ(batch.get_min_index(), 0u);
    EXPECT_EQ(batch.get_max_index(), 400u);
}

// The upload clears the dirty flag, so a set flag at the end could only come from the empty join,
// which has nothing new to upload.
TEST(BatchJoin, EmptyJoinLeavesTheBatchClean)
{
    Buffer buffer(ELEMENT_ARRAY_BUFFER);
    Batch batch = make_batch(TRIANGLE_STRIP, {0, 1, 2});
    batch.use_buffer(&buffer);
    batch.update_buffer();
    batch.append(Batch(TRIANGLE_STRIP));
    EXPECT_FALSE(batch.is_dirty());
}

// The buffer links its batches in a chain. A copy that took over the links would disturb the
// neighbours when destroyed, and an assignment that replaced them would drop the batch from its
// chain.
TEST(BatchCopy, ACopyLiesInNoBufferAndAnAssignedBatchKeepsItsPlace)
{
    Buffer buffer(ELEMENT_ARRAY_BUFFER);
    Batch first = make_batch(TRIANGLES, {0, 1, 2});
    Batch second = make_batch(TRIANGLES, {3, 4, 5});
    first.use_buffer(&buffer);
    second.use_buffer(&buffer, &first);
    {
        const Batch copy(first);
        EXPECT_EQ(indices_of(copy), (std::vector<unsigned>{0, 1, 2}));
        EXPECT_EQ(copy.get_buffer(), nullptr);
        EXPECT_EQ(copy.get_prev(), nullptr);
        EXPECT_EQ(copy.get_next(), nullptr);
    }
    // Destroying the copy left the chain alone.
    EXPECT_EQ(first.get_next(), &second);
    EXPECT_EQ(second.get_prev(), &first);

    const Batch wide = make_batch(TRIANGLES, {300, 301, 302});
    // Uploading first leaves the batch clean, so the dirty flag checked below comes from the
    // assignment.
    first.update_buffer();
    first = wide;
    EXPECT_EQ(indices_of(first), (std::vector<unsigned>{300, 301, 302}));
    EXPECT_EQ(first.get_buffer(), &buffer);
    EXPECT_EQ(first.get_next(), &second);
    EXPECT_TRUE(first.is_dirty());
    // The new indices need 16 bits: three of them take 6 bytes where the old ones took 3, and the
    // following batch moves accordingly.
    EXPECT_EQ(second.get_offset(), 6u);
    EXPECT_EQ(wide.get_buffer(), nullptr);
    EXPECT_EQ(wide.get_next(), nullptr);
}

// Two rectangles, left and right, with a gap between them, drawn white on black. Vertex v is
// corner v % 8: 0 to 3 the left rectangle's strip, 4 to 7 the right one's. Core contexts draw
// through a program and a vertex array object; compatibility contexts through a client array.
class BatchDrawTest : public testing::Test {
protected:
    // A multiple of 8, so the corners repeat whole, and beyond 65536, so that indices such as
    // 70000 need UNSIGNED_INT and still name real vertices.
    static constexpr unsigned vertex_count = 70008;

    void SetUp() override
    {
        static const float corners[8][2] = {{-0.9f, -0.9f}, {-0.9f, 0.9f}, {-0.1f, -0.9f},
                                            {-0.1f, 0.9f},  {0.1f, -0.9f}, {0.1f, 0.9f},
                                            {0.9f, -0.9f},  {0.9f, 0.9f}};
        for (unsigned v = 0; v < vertex_count; ++v) {
            vertices_.push_back(corners[v % 8][0]);
            vertices_.push_back(corners[v % 8][1]);
        }
        // Tests the features, which loads their entry points.
        core_ = !QOR_legacy_features;
        if (core_) {
            ASSERT_TRUE(ARB_shader_objects && ARB_vertex_shader && ARB_vertex_array_object);
            set_up_program();
        } else {
            set_up_client_array();
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The program and the vertex array object are unbound before they are deleted, since GL keeps
    // a program alive while it is in use.
    void TearDown() override
    {
        glFinish();
        if (core_) {
            glUseProgram(0);
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &vao_);
            glDeleteProgram(program_);
        } else {
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        Buffer::unbind_from(ELEMENT_ARRAY_BUFFER);
    }

    // Drawing is white on black, so the red channel alone decides. The pixel starts as zeros and
    // counts as unlit if nothing is read.
    static bool lit(int x, int y)
    {
        std::array<std::uint8_t, 4> pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel[0] > 128;
    }

    // Left rectangle, gap, right rectangle.
    static std::array<bool, 3> picture() { return {lit(16, 32), lit(32, 32), lit(48, 32)}; }

    // Set by SetUp. Tests use it to decide whether quads, client memory and the instance offset
    // can be expected to work.
    bool core_ = false;

private:
    void set_up_program()
    {
        // Each instance moves right by 1.0: the left rectangle, from -0.9 to -0.1, lands on 0.1 to
        // 0.9, exactly where the right one lies.
        const char *vertex =
            "#version 150\n"
            "in vec2 position;\n"
            "void main() {\n"
            "    gl_Position = vec4(position + vec2(gl_InstanceID, 0.0), 0.0, 1.0);\n"
            "}\n";
        const char *fragment = "#version 150\n"
                               "out vec4 color;\n"
                               "void main() { color = vec4(1.0); }\n";
        program_ = glCreateProgram();
        for (auto [type, source] :
             {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const unsigned shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            ASSERT_TRUE(get_shader_i(shader, GL_COMPILE_STATUS));
            glAttachShader(program_, shader);
            // An attached shader is only marked for deletion and goes away with the program.
            glDeleteShader(shader);
        }
        // Attribute locations take effect at the next link, so this has to precede glLinkProgram.
        // Location 0 is the one the vertex array uses below.
        glBindAttribLocation(program_, 0, "position");
        glLinkProgram(program_);
        ASSERT_TRUE(get_program_i(program_, GL_LINK_STATUS));
        glUseProgram(program_);

        vertex_buffer_ = std::make_unique<Buffer>(ARRAY_BUFFER);
        vertex_buffer_->data(vertices_.size() * sizeof(float), vertices_.data());
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        vertex_buffer_->bind_to(ARRAY_BUFFER);
        // The vertex array object records the buffer bound at this call, so ARRAY_BUFFER can be
        // unbound afterwards without losing the vertices.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        Buffer::unbind_from(ARRAY_BUFFER);
    }

    void set_up_client_array()
    {
        // With a buffer bound, glVertexPointer would take the address as an offset into that
        // buffer.
        Buffer::unbind_from(ARRAY_BUFFER);
        glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
        glEnableClientState(GL_VERTEX_ARRAY);
    }

    // In compatibility contexts GL reads this memory at each draw, so it must not be resized once
    // the client array is set up.
    std::vector<float> vertices_;
    std::unique_ptr<Buffer> vertex_buffer_;
    unsigned vao_ = 0;
    unsigned program_ = 0;
};

TEST_F(BatchDrawTest, DrawsFromABufferAndRestoresTheBinding)
{
    Buffer indices(ELEMENT_ARRAY_BUFFER);
    Batch skipped = make_batch(TRIANGLES, {4, 5, 6});
    Batch left = make_batch(TRIANGLES, {0, 1, 2, 2, 1, 3});
    // Placing another batch in front gives left a non-zero offset. A draw that ignored the offset
    // would start with 4 5 6 and light the right rectangle.
    skipped.use_buffer(&indices);
    left.use_buffer(&indices, &skipped);
    left.draw();
    EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, false}));
    EXPECT_FALSE(left.is_dirty());
    // GL's binding and the one remembered by Buffer must agree, or later binds could be skipped
    // wrongly.
    EXPECT_EQ(get_i(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), nullptr);

    Buffer other(ELEMENT_ARRAY_BUFFER);
    other.bind_to(ELEMENT_ARRAY_BUFFER);
    left.draw();
    EXPECT_EQ(static_cast<unsigned>(get_i(GL_ELEMENT_ARRAY_BUFFER_BINDING)), other.get_id());
}

// Core contexts have no quads: GL would only set an error flag and draw nothing.
TEST_F(BatchDrawTest, QuadsDrawOnlyWithTheFixedFunctionFeatures)
{
    Buffer indices(ELEMENT_ARRAY_BUFFER);
    for (PrimitiveType type : {QUADS, QUAD_STRIP}) {
        SCOPED_TRACE(type);
        glClear(GL_COLOR_BUFFER_BIT);
        // Quads list corners around the outline, quad strips in pairs across it, hence the swapped
        // last two indices.
        Batch left = make_batch(type, type == QUADS ? std::vector<unsigned>{0, 1, 3, 2}
                                                    : std::vector<unsigned>{0, 1, 2, 3});
        left.use_buffer(&indices);
        if (core_) {
            EXPECT_THROW(left.draw(), unsupported_extension);
            EXPECT_EQ(picture(), (std::array<bool, 3>{false, false, false}));
        } else {
            left.draw();
            EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, false}));
        }
        // Holds in both branches: the exception has to come before any GL call that would set the
        // flag.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(BatchDrawTest, DrawsFromClientMemory)
{
    if (core_)
        GTEST_SKIP() << "core contexts draw from buffers only";
    make_batch(TRIANGLES, {4, 5, 6, 6, 5, 7}).draw();
    EXPECT_EQ(picture(), (std::array<bool, 3>{false, false, true}));
}

// Joined without a break, the strip would form triangles 2 3 4 and 3 4 5, which fill the gap. This
// runs with and without restart, as strips can be joined either way.
TEST_F(BatchDrawTest, JoinedStripsLeaveTheGapEmpty)
{
    for (bool buffered : {true, false}) {
        // Core contexts accept indices from a buffer only.
        if (core_ && !buffered)
            continue;
        SCOPED_TRACE(buffered ? "buffered" : "client memory");
        glClear(GL_COLOR_BUFFER_BIT);
        Buffer indices(ELEMENT_ARRAY_BUFFER);
        Batch strip = make_batch(TRIANGLE_STRIP, {0, 1, 2, 3});
        strip.append(make_batch(TRIANGLE_STRIP, {4, 5, 6, 7}));
        if (buffered)
            strip.use_buffer(&indices);
        strip.draw();
        EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, true}));
    }
}

TEST_F(BatchDrawTest, JoinedFansLeaveTheGapEmpty)
{
    if (!context_has_restart())
        GTEST_SKIP() << "no primitive restart";
    // Fans go around the outline. Without the restart, the second piece would fan out from vertex
    // 0 and cover the gap.
    Batch fan = make_batch(TRIANGLE_FAN, {0, 1, 3, 2});
    fan.append(make_batch(TRIANGLE_FAN, {4, 5, 7, 6}));
    Buffer indices(ELEMENT_ARRAY_BUFFER);
    fan.use_buffer(&indices);
    fan.draw();
    EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, true}));
}

// Whether restart is on in GL, and its index.
std::pair<bool, unsigned> restart_state()
{
    // Looks at the same feature first as context_has_restart, which callers must have found true:
    // otherwise the NV state would be queried on a context without it.
    if (QOR_primitive_restart)
        return {glIsEnabled(GL_PRIMITIVE_RESTART) != GL_FALSE,
                static_cast<unsigned>(get_i(GL_PRIMITIVE_RESTART_INDEX))};
    return {glIsEnabled(GL_PRIMITIVE_RESTART_NV) != GL_FALSE,
            static_cast<unsigned>(get_i(GL_PRIMITIVE_RESTART_INDEX_NV))};
}

TEST_F(BatchDrawTest, RestartIsTurnedOffOnlyForIndicesThatCollide)
{
    if (!context_has_restart())
        GTEST_SKIP() << "no primitive restart";
    Buffer indices(ELEMENT_ARRAY_BUFFER);
    // Vertices 296 to 303 are the corners again, in 16-bit indices.
    Batch wide = make_batch(TRIANGLE_STRIP, {296, 297, 298, 299});
    wide.append(make_batch(TRIANGLE_STRIP, {300, 301, 302, 303}));
    wide.use_buffer(&indices);
    wide.draw();
    EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(restart_state(), (std::pair<bool, unsigned>{true, 0xFFFF}));

    // The largest index, 60002, lies below 0xFFFF, so no vertex can be mistaken for a restart and
    // the state may stay as it is.
    Batch below = make_batch(TRIANGLES, {60000, 60001, 60002});
    below.use_buffer(&indices, &wide);
    below.draw();
    EXPECT_EQ(restart_state(), (std::pair<bool, unsigned>{true, 0xFFFF}));

    // These 32-bit indices lie above 0xFFFF, the restart index still set in GL, so drawing them is
    // expected to turn restart off.
    Batch above = make_batch(TRIANGLES, {70000, 70001, 70002});
    above.use_buffer(&indices, &below);
    above.draw();
    EXPECT_FALSE(restart_state().first);

    // Clearing removes the first picture, so the next one proves that the second draw of wide
    // turned restart on again.
    glClear(GL_COLOR_BUFFER_BIT);
    wide.draw();
    EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(restart_state(), (std::pair<bool, unsigned>{true, 0xFFFF}));
}

TEST_F(BatchDrawTest, DrawsInstances)
{
    if (!ARB_draw_instanced)
        GTEST_SKIP() << "no instancing";
    Buffer indices(ELEMENT_ARRAY_BUFFER);
    Batch left = make_batch(TRIANGLE_STRIP, {0, 1, 2, 3});
    left.use_buffer(&indices);
    left.draw_instanced(2);
    // The program moves the second instance onto the right rectangle; the client-array
    // picture has no instance offset.
    EXPECT_EQ(picture(), (std::array<bool, 3>{true, false, core_}));
}

} // namespace
} // namespace Qor::GL
