/*
 * Runs Mesh through loading, batching and drawing in a live GL context. The text cases feed
 * statements to Mesh::Loader and compare the batches, buffers and error messages that result,
 * while the direct cases call Mesh with indices at and just past its last vertex. Expectations
 * that depend on the context follow the extension flags, so the same cases hold with and without
 * legacy drawing or primitive restart. The pixel cases share one fixture, which draws the same two
 * shapes along three paths and reads back one point inside each shape.
 */
#include "datafile/data_error.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/nv_primitive_restart.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "gl/extensions/version.h"
#include "gl/program.h"
#include "gl/render/cullface.h"
#include "gl/render/mesh.h"
#include "gl/render/renderer.h"
#include "gl/testing/bufferreadback.h"
#include "gl/testing/drawing.h"
#include "gl/testing/loadtext.h"
#include "gl/vertexarrayobject.h"
#include "io/memory.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::load_text;
using Testing::read_pixel;
using Testing::Rgb;

bool context_has_restart()
{
    // NV_primitive_restart is switched on as client state, which exists only with the legacy
    // features, so that extension alone does not count.
    return QOR_primitive_restart || (NV_primitive_restart && QOR_legacy_features);
}

// Four vertices make 0 to 3 the valid indices and 4 the first one beyond.
const std::string four_vertices = "vertices VERTEX3 { vertex 0 0 0; vertex 1 0 0; vertex 0 1 0; "
                                  "vertex 1 1 0; };\n";

std::string two_batches(const std::string &first, const std::string &second)
{
    // The second list runs backwards, so that the two batches differ in content and not only in
    // position.
    return four_vertices + "batch " + first + " { indices 0 1 2 3; };\nbatch " + second +
           " { indices 3 2 1 0; };\n";
}

// What two batches in a row should become. The two flags are combined with the context: joins says
// that the types allow it at all, needs_restart that it also takes a restart index.
struct JoinCase {
    const char *first, *second;
    // Set for strips, loops and fans that repeated indices cannot separate without drawing
    // something extra.
    bool needs_restart;
    bool joins;
};

TEST(MeshFile, ConsecutiveBatchesOfOneTypeJoinWhereGLCan)
{
    const JoinCase cases[] = {
        {"POINTS", "POINTS", false, true},
        {"LINES", "LINES", false, true},
        {"LINE_LOOP", "LINE_LOOP", true, true},
        {"LINE_STRIP", "LINE_STRIP", true, true},
        {"TRIANGLES", "TRIANGLES", false, true},
        {"TRIANGLE_STRIP", "TRIANGLE_STRIP", false, true},
        {"TRIANGLE_FAN", "TRIANGLE_FAN", true, true},
        {"QUADS", "QUADS", false, true},
        {"QUAD_STRIP", "QUAD_STRIP", false, true},
        {"TRIANGLES", "LINES", false, false},
        {"TRIANGLE_STRIP", "TRIANGLE_FAN", false, false},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // Without the legacy features the loader refuses quads, so these rows would fail in
        // load_text before any joining.
        if (std::string(c.first).starts_with("QUAD") && !QOR_legacy_features)
            continue;
        Mesh mesh;
        Mesh::Loader loader(mesh);
        load_text(loader, two_batches(c.first, c.second));
        // LINE_LOOP twice, for example, gives one batch where restart exists and two where it does
        // not; TRIANGLES then LINES gives two everywhere.
        const bool joined = c.joins && (!c.needs_restart || context_has_restart());
        // Fatal on a mismatch, because the lines below take the batches by number.
        ASSERT_EQ(mesh.get_n_batches(), joined ? 1u : 2u);
        // Joined strips carry a restart index or degenerate primitives between the two lists.
        EXPECT_GE(mesh.get_batch(0).size(), joined ? 8u : 4u);
        // Every batch lies in the one index buffer, one after another.
        const Batch &last = mesh.get_batch(mesh.get_n_batches() - 1);
        // When the batches joined, the last batch is batch 0 itself, and the check still holds.
        EXPECT_EQ(last.get_buffer(), mesh.get_index_buffer());
        // The second batch may start later than the first one's end, but not before it: if the
        // first holds 4 bytes, offsets 4 and 8 both pass and 3 fails.
        if (!joined) {
            EXPECT_GE(last.get_offset(), mesh.get_batch(0).get_data_size());
        }
    }
}

// One statement that must fail, with the text expected after the file name and line number.
struct FileError {
    const char *text;
    const char *cause;
};

// A refused statement names its cause and leaves the mesh as it was: three vertices and one
// batch of three indices from the statements before.
TEST(MeshFile, RefusesBadStatementsClearly)
{
    // Most rows fail on their own text, but two fail against the mesh loaded before them. The
    // VERTEX4 row would leave vertices 0 and 1 while the earlier batch still names 2, and the
    // batch row names 3 where the last vertex is 2.
    const FileError cases[] = {
        {"vertices { vertex 0 0 0; };", "std::invalid_argument (No vertex components)"},
        {"vertices VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 "
         "VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 VERTEX2 { };",
         "std::invalid_argument (Too many vertex components)"},
        {"vertices VERTEX4 { vertex 0 0 0 1; vertex 1 0 0 1; };",
         "std::out_of_range (Mesh::Loader::vertices)"},
        {"vertices VERTEX9 { };",
         "Qor::lexical_error (conversion of 'VERTEX9' to VertexComponent)"},
        {"batch TRIANGLES { indices 0 1 3; };", "std::out_of_range (Mesh::add_batch)"},
        {"batch triangles { indices 0 1 2; };",
         "Qor::lexical_error (conversion of 'triangles' to PrimitiveType)"},
        {"winding CCW;", "Qor::lexical_error (conversion of 'CCW' to FaceWinding)"},
    };
    // Copied into a vector because the list grows by the quad types in contexts that cannot draw
    // them.
    std::vector<FileError> refused(std::begin(cases), std::end(cases));
    // What GL would refuse silently, drawing nothing.
    if (!QOR_legacy_features) {
        refused.push_back({"batch QUADS { indices 0 1 2 0; };",
                           "Qor::GL::unsupported_extension (GL_QOR_legacy_features)"});
        refused.push_back({"batch QUAD_STRIP { indices 0 1 2 0; };",
                           "Qor::GL::unsupported_extension (GL_QOR_legacy_features)"});
    }
    for (const FileError &c : refused) {
        SCOPED_TRACE(c.text);
        Mesh mesh;
        Mesh::Loader loader(mesh);
        // Each case gets a fresh mesh with this valid content, so that a partial change by one
        // refused statement cannot hide in the next case.
        load_text(loader, "vertices VERTEX3 { vertex 0 0 0; vertex 1 0 0; vertex 0 1 0; };\n"
                          "batch TRIANGLES { indices 0 1 2; };\n");
        try {
            // The text is a single line and is loaded under its own name, hence the fixed prefix
            // bad.mesh:1 in the message.
            load_text(loader, c.text, "bad.mesh");
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.what(), std::string("bad.mesh:1: ") + c.cause);
        }
        EXPECT_EQ(mesh.get_n_vertices(), 3u);
        // Three floats for VERTEX3. The refused VERTEX4 row would show 4 here if its format were
        // taken over before the range check.
        EXPECT_EQ(mesh.get_vertices().get_stride(), 3u);
        ASSERT_EQ(mesh.get_n_batches(), 1u);
        EXPECT_EQ(mesh.get_batch(0).size(), 3u);
    }
}

TEST(Mesh, IndicesStayWithinTheVertices)
{
    Mesh mesh;
    Mesh::Loader loader(mesh);
    load_text(loader, four_vertices);
    // A Batch knows nothing of vertices and accepts index 4; the refusal has to come from the mesh
    // that it is added to.
    Batch batch(TRIANGLES);
    batch.append({0, 1, 4});
    EXPECT_THROW(mesh.add_batch(batch), std::out_of_range);
    EXPECT_EQ(mesh.get_n_batches(), 0u);
    // modify_vertex has the same bound: vertex 4 of four is already outside.
    EXPECT_THROW(mesh.modify_vertex(4), std::out_of_range);

    batch = Batch(TRIANGLES);
    // Index 3 is the last valid one, so this batch must be accepted.
    batch.append({0, 1, 3});
    mesh.add_batch(batch);
    // Vertices taken away behind the mesh's back: drawing refuses instead of reading beyond,
    // also with the largest index just one beyond them.
    mesh.get_vertices().clear();
    EXPECT_THROW(mesh.draw(), invalid_operation);
    Renderer renderer;
    // The overload with a renderer has to refuse as well, here without any program set.
    EXPECT_THROW(mesh.draw(renderer), invalid_operation);
    // Vertices 0 to 2 exist again while the batch names 3. A check that compared with > instead of
    // >= would let this through.
    mesh.get_vertices().append(3);
    EXPECT_THROW(mesh.draw(renderer), invalid_operation);
}

// Equal batches, one by one.
void expect_same_batches(const Mesh &mesh, const Mesh &expected)
{
    // A fatal failure leaves only this helper, which is enough to keep get_batch below within both
    // meshes.
    ASSERT_EQ(mesh.get_n_batches(), expected.get_n_batches());
    for (unsigned i = 0; i < mesh.get_n_batches(); ++i) {
        const Batch &batch = mesh.get_batch(i);
        const Batch &other = expected.get_batch(i);
        EXPECT_EQ(batch.get_type(), other.get_type()) << i;
        EXPECT_EQ(batch.get_index_type(), other.get_index_type()) << i;
        EXPECT_EQ(batch.get_data(), other.get_data()) << i;
        EXPECT_EQ(batch.has_restart(), other.has_restart()) << i;
        // Equal index bytes are not enough: a wrong range would mislead code that compares the
        // maximum with the vertex count.
        EXPECT_EQ(batch.get_min_index(), other.get_min_index()) << i;
        EXPECT_EQ(batch.get_max_index(), other.get_max_index()) << i;
    }
}

// Builds the same content twice, once by add_primitives and once by an add_batch for each
// primitive, and expects equal batches. The second mesh serves as the reference, so no index lists
// are written out here.
TEST(Mesh, PrimitiveRunsJoinAsTheirBatchesWould)
{
    struct Case {
        PrimitiveType type;
        // The indices 0, 1, ... of a batch added first.
        unsigned before;
        // count primitives of length consecutive indices each, starting at first. Type
        // TRIANGLE_STRIP with 3, 4, 2 means the strips 3 to 6 and 7 to 10.
        unsigned first, length, count;
    };
    // An odd strip before, indices that outgrow bytes midway, and strips that join only by
    // restart (separate batches without it).
    const Case cases[] = {
        {TRIANGLE_STRIP, 0, 0, 4, 3}, {TRIANGLE_STRIP, 3, 3, 4, 2}, {TRIANGLE_STRIP, 0, 250, 4, 3},
        {QUAD_STRIP, 2, 2, 4, 2},     {TRIANGLES, 3, 3, 3, 2},      {LINE_STRIP, 2, 2, 3, 3},
    };
    // In the row that starts at 250 the strips are 250 to 253, 254 to 257 and 258 to 261, so the
    // second one crosses 255, the largest value a byte holds.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " from " << c.first);
        Mesh runs, batches;
        for (Mesh *mesh : {&runs, &batches}) {
            // Enough for the highest index of the table, 261, yet few enough that a run of four
            // from 268 ends outside.
            mesh->get_vertices().append(270);
            Batch before(c.type);
            for (unsigned i = 0; i < c.before; ++i)
                before.append(i);
            // With before at 0 an empty batch is added, which must leave both meshes equally ready
            // for what follows.
            mesh->add_batch(before);
        }
        runs.add_primitives(c.type, c.first, c.length, c.count);
        for (unsigned i = 0; i < c.count; ++i) {
            Batch batch(c.type);
            for (unsigned k = 0; k < c.length; ++k)
                batch.append(c.first + i * c.length + k);
            batches.add_batch(batch);
        }
        expect_same_batches(runs, batches);
        // Beyond the vertices: refused, nothing changes.
        EXPECT_THROW(runs.add_primitives(c.type, 268, 4, 1), std::out_of_range);
        // The refused run began with two valid indices, 268 and 269, so a mesh that appended
        // before checking the whole run would differ here.
        expect_same_batches(runs, batches);
    }
}

TEST(Mesh, ClearedMeshBuildsAfresh)
{
    Mesh mesh, fresh;
    // 70 strips of 4 reach index 279, which no longer fits a byte and forces the wider index type.
    mesh.get_vertices().append(300);
    mesh.add_primitives(TRIANGLE_STRIP, 0, 4, 70);
    // Makes sure that the mesh really has a wide type to forget; otherwise the comparison after
    // clear would prove nothing.
    ASSERT_EQ(mesh.get_batch(0).get_index_type(), UNSIGNED_SHORT);
    mesh.clear();
    EXPECT_EQ(mesh.get_n_batches(), 0u);
    EXPECT_EQ(mesh.get_n_vertices(), 0u);
    // The same small content goes into the cleared mesh and a new one. A remembered index type or
    // restart state would show as a difference between them.
    for (Mesh *m : {&mesh, &fresh}) {
        m->get_vertices().append(8);
        m->add_primitives(TRIANGLE_STRIP, 0, 4, 2);
    }
    expect_same_batches(mesh, fresh);
    // At the start of the mesh's own index buffer.
    EXPECT_EQ(mesh.get_batch(0).get_buffer(), mesh.get_index_buffer());
    // Space still counted for the cleared batches would push this offset above 0.
    EXPECT_EQ(mesh.get_batch(0).get_offset(), 0u);
}

TEST(Mesh, DrawsInstancesOnlyFromItsOwnVertices)
{
    if (!ARB_vertex_array_object)
        GTEST_SKIP() << "no vertex array objects";
    // The mesh is empty, so the refusal must come before any shortcut for having nothing to draw.
    Mesh mesh;
    VertexArrayObject other;
    Renderer renderer;
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too.
    try {
        mesh.draw_instanced(renderer, other, 2);
        ADD_FAILURE() << "drawn";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Mesh::draw_instanced");
    }
}

TEST(Mesh, DataSizeIsThatOfTheBuffers)
{
    Mesh mesh;
    // Covers the two states without buffers, before loading and after unload; the size of filled
    // buffers is compared in FillsTheBuffersInSteps.
    EXPECT_EQ(mesh.get_data_size(), 0u);
    Mesh::Loader loader(mesh);
    load_text(loader, two_batches("TRIANGLES", "LINES"));
    mesh.unload();
    EXPECT_EQ(mesh.get_data_size(), 0u);
    EXPECT_EQ(mesh.get_n_vertices(), 0u);
    EXPECT_EQ(mesh.get_n_batches(), 0u);
}

TEST(MeshLoading, FillsTheBuffersInSteps)
{
    const std::string text = two_batches("TRIANGLES", "LINES");
    IO::Memory io(text.data(), static_cast<unsigned>(text.size()));
    Mesh mesh;
    std::unique_ptr<Resource::AsyncLoader> loading(mesh.load(io, nullptr));
    Renderer renderer;
    // Each turn does one step and then tries to draw. This includes the turn whose step reports
    // the end, when the loader object still exists.
    for (bool done = false; !done;) {
        done = loading->process();
        // Nothing of a mesh being loaded is drawn.
        mesh.draw(renderer);
        EXPECT_EQ(renderer.get_state().mesh, nullptr);
    }
    // The loader is destroyed before the finished mesh is examined.
    loading.reset();
    ASSERT_EQ(mesh.get_n_batches(), 2u);
    Buffer *vertex_buffer = mesh.get_vertices().get_buffer();
    // The index buffer is taken from batch 0 but also holds batch 1, which lies at its own offset.
    Buffer *index_buffer = mesh.get_batch(0).get_buffer();
    ASSERT_TRUE(vertex_buffer && index_buffer);
    const std::vector<float> &vertices = mesh.get_vertices().get_data();
    // The floats are compared as raw bytes, the form in which the buffer is read back.
    std::vector<std::uint8_t> expected(vertices.size() * sizeof(float));
    std::memcpy(expected.data(), vertices.data(), expected.size());
    EXPECT_EQ(Testing::read_back(*vertex_buffer), expected);
    const std::vector<std::uint8_t> indices = Testing::read_back(*index_buffer);
    const Batch &lines = mesh.get_batch(1);
    // Must be fatal: the iterators below would run past the end of a buffer that is too short.
    ASSERT_GE(indices.size(), lines.get_offset() + lines.get_data_size());
    EXPECT_EQ(
        std::vector<std::uint8_t>(indices.begin() + lines.get_offset(),
                                  indices.begin() + lines.get_offset() + lines.get_data_size()),
        lines.get_data());
    // The index buffer counts once although two batches use it.
    EXPECT_EQ(mesh.get_data_size(), vertex_buffer->get_size() + index_buffer->get_size());
}

// A red quad over the left half, front faces counterclockwise, and a blue triangle of the
// other winding on the right.
const char *const quad_and_triangle = R"(
vertices VERTEX2 COLOR4_UBYTE
{
	color 1 0 0;
	vertex -1 -1;
	vertex 0 -1;
	vertex -1 1;
	vertex 0 1;
	color 0 0 1;
	vertex 0.25 -1;
	vertex 0.25 1;
	vertex 1 -1;
};
batch TRIANGLE_STRIP { indices 0 1 2 3; };
batch TRIANGLES { indices 4 5 6; };
winding COUNTERCLOCKWISE;
)";

// PROGRAM draws through a renderer with a shader program, FIXED_FUNCTION through a renderer whose
// program is null, and DIRECT calls Mesh::draw without a renderer.
enum class Path { PROGRAM, FIXED_FUNCTION, DIRECT };

// winding says whether the mesh names its front faces, reverse whether the renderer swaps them;
// the last two tell which shape survives.
struct CullCase {
    const char *name;
    bool winding;
    bool reverse;
    bool red_shows, blue_shows;
};

// The strip starts (-1,-1), (0,-1), (-1,1), which is counterclockwise, and the triangle goes
// (0.25,-1), (0.25,1), (1,-1), which is clockwise. Culling therefore removes blue, reversed
// culling removes red, and without a winding both stay.
const CullCase cull_cases[] = {
    {"culled", true, false, true, false},
    {"reversed", true, true, false, true},
    {"not culled", false, false, true, true},
};

class MeshDrawing : public testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        if (GetParam() == Path::PROGRAM) {
            // Left null on the other paths, where passing it to the renderer selects drawing
            // without a program.
            program_ = std::make_unique<Program>("import unlit;\n"
                                                 "const bool use_vertex_color = true;\n");
        } else if (!QOR_legacy_features) {
            // A skip in SetUp also keeps the test body from running.
            GTEST_SKIP() << "no fixed-function drawing in this context";
        }
        Mesh::Loader loader(mesh_);
        load_text(loader, quad_and_triangle);
        glViewport(0, 0, 64, 64);
    }

    void draw(const CullCase &c)
    {
        Testing::clear_to_black();
        // Overrides the winding that the file set; null turns culling off for this mesh.
        mesh_.set_winding(c.winding ? &CullFace::counterclockwise() : nullptr);
        // There is no renderer to reverse the winding on this path, so callers must not pass a
        // case with reverse set.
        if (GetParam() == Path::DIRECT) {
            mesh_.draw();
            return;
        }
        // Lives only for this call, so it is gone by the time the caller looks at the GL state.
        Renderer renderer;
        renderer.set_shader_program(program_.get());
        renderer.set_reverse_winding(c.reverse);
        mesh_.draw(renderer);
    }

    std::unique_ptr<Program> program_;
    Mesh mesh_;
};

TEST_P(MeshDrawing, DrawsItsBatchesWithItsWinding)
{
    for (const CullCase &c : cull_cases) {
        if (GetParam() == Path::DIRECT && c.reverse)
            continue;
        SCOPED_TRACE(c.name);
        draw(c);
        // With 64 pixels across, pixel 8 has its centre at x = -0.73, inside the quad. Pixel (48,
        // 16) is at about (0.52, -0.48), inside the triangle, whose slanted edge lies at x = 0.81
        // on that height.
        EXPECT_EQ(read_pixel(8, 32), c.red_shows ? (Rgb{255, 0, 0}) : (Rgb{0, 0, 0}));
        EXPECT_EQ(read_pixel(48, 16), c.blue_shows ? (Rgb{0, 0, 255}) : (Rgb{0, 0, 0}));
        // The next drawing starts without culling, and with nothing bound.
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(Mesh::current(), nullptr);
        EXPECT_EQ(Buffer::current(ELEMENT_ARRAY_BUFFER), nullptr);
    }
}

TEST_P(MeshDrawing, ChangedVerticesReachTheNextDraw)
{
    // One renderer serves both draws, unlike in the fixture's draw, so the mesh can stay bound
    // between them.
    Renderer renderer;
    renderer.set_shader_program(program_.get());
    const auto draw_once = [&] {
        Testing::clear_to_black();
        if (GetParam() == Path::DIRECT)
            mesh_.draw();
        else
            mesh_.draw(renderer);
    };
    // Puts the red vertices to use first; if the second draw worked from old buffer contents, the
    // pixel would still be red.
    draw_once();
    // Green corners for the quad, while the mesh may still be bound.
    const std::uint8_t green[4] = {0, 255, 0, 255};
    // A vertex is two position floats followed by four colour bytes in the space of a third, so +
    // 2 points at the colour.
    for (unsigned i = 0; i < 4; ++i)
        std::memcpy(mesh_.modify_vertex(i) + 2, green, sizeof(green));
    draw_once();
    EXPECT_EQ(read_pixel(8, 32), (Rgb{0, 255, 0}));
}

INSTANTIATE_TEST_SUITE_P(Paths, MeshDrawing,
                         testing::Values(Path::PROGRAM, Path::FIXED_FUNCTION, Path::DIRECT),
                         [](const testing::TestParamInfo<Path> &info) {
                             // These names replace the plain numbers in the test names and may
                             // contain only letters, digits and underscores.
                             switch (info.param) {
                             case Path::PROGRAM:
                                 return "Program";
                             case Path::FIXED_FUNCTION:
                                 return "FixedFunction";
                             default:
                                 return "Direct";
                             }
                         });

} // namespace
} // namespace Qor::GL
