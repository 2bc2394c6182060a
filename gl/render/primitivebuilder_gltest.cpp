/*
 * Checks primitive building through two concrete builders: MeshBuilder, whose vertices and batch
 * indices can be read back from a Mesh, and Immediate, whose result is read back as pixels. The
 * mesh tests follow one rule through begin, vertex, element and end: a new vertex gets the next
 * index in the array, while element counts from the offset. Refused calls are followed by valid
 * ones, so that the final indices show whether anything leaked in. The drawing tests share a
 * fixture that skips them where fixed-function drawing is absent.
 */
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/matrix.h"
#include "gl/program.h"
#include "gl/render/immediate.h"
#include "gl/render/mesh.h"
#include "gl/render/meshbuilder.h"
#include "gl/testing/batchindices.h"
#include "gl/testing/drawing.h"
#include "gl/vertexarrayobject.h"
#include "gl/vertexformat.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::indices_of;

void add_vertices(PrimitiveBuilder &builder, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        builder.vertex(float(i), 0.0f, 0.0f);
}

TEST(MeshBuilder, EachNewVertexOfAPrimitiveIsAnElement)
{
    Mesh mesh;
    MeshBuilder builder(mesh);
    builder.begin(TRIANGLE_STRIP);
    add_vertices(builder, 4);
    builder.end();
    ASSERT_EQ(mesh.get_n_batches(), 1u);
    EXPECT_EQ(indices_of(mesh.get_batch(0)), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.get_n_vertices(), 4u);

    // Strips always join, by restart or by degenerate triangles.
    builder.begin(TRIANGLE_STRIP);
    add_vertices(builder, 4);
    builder.end();
    ASSERT_EQ(mesh.get_n_batches(), 1u);
    // Only the tail is compared, because what stands between the strips depends on how they were
    // joined: one restart index, or repeated indices for degenerate triangles.
    const std::vector<unsigned> joined = indices_of(mesh.get_batch(0));
    EXPECT_EQ(std::vector<unsigned>(joined.end() - 4, joined.end()),
              (std::vector<unsigned>{4, 5, 6, 7}));
}

TEST(MeshBuilder, ElementsCountFromTheOffsetButNewVerticesDoNot)
{
    Mesh mesh;
    MeshBuilder builder(mesh);
    add_vertices(builder, 13);
    builder.offset(10);
    builder.begin(TRIANGLES);
    // With 13 vertices and offset 10, element(2) is vertex 12, the new vertex is appended as 13
    // whatever the offset, and element(0) is vertex 10.
    builder.element(2);
    builder.vertex(0, 1, 0);
    builder.element(0);
    builder.end();
    EXPECT_EQ(indices_of(mesh.get_batch(0)), (std::vector<unsigned>{12, 13, 10}));

    // The vertex count itself is a valid offset; its elements exist once vertices follow.
    builder.offset_to_end();
    builder.begin(POINTS);
    // There are 14 vertices and the offset is 14, so 14 + 0 is out of range until the next line
    // appends vertex 14. The refused call leaves the primitive open and adds no index, hence just
    // 14, 14 at the end.
    EXPECT_THROW(builder.element(0), std::out_of_range);
    builder.vertex(5, 5, 5);
    builder.element(0);
    builder.end();
    EXPECT_EQ(indices_of(mesh.get_batch(0)), (std::vector<unsigned>{12, 13, 10}));
    EXPECT_EQ(indices_of(mesh.get_batch(1)), (std::vector<unsigned>{14, 14}));
}

// Builds textured rects vertex by vertex, as any primitive builder would.
class VertexByVertex : public MeshBuilder {
public:
    using MeshBuilder::MeshBuilder;

protected:
    void textured_rects_(const TexturedRect *rects, unsigned count) override
    {
        // Names the base class, so the call skips any override in MeshBuilder and runs the loop of
        // begin, texcoord, vertex and end.
        PrimitiveBuilder::textured_rects_(rects, count);
    }
};

// Written at once, the rects' corners and the matrix they leave are those of their quads built
// vertex by vertex, to the bit, under a matrix that turns, scales and moves them; in text's
// format and in others.
TEST(MeshBuilder, TexturedRectsAtOnceEqualTheirQuadsVertexByVertex)
{
    // The moves add up from rect to rect: the offsets along the object's x are 0.5, 1.8 and 1.1.
    const PrimitiveBuilder::TexturedRect rects[] = {
        {0.5f, -0.25f, -0.5f, 0.75f, 1.25f, 0.1f, 0.2f, 0.3f, 0.4f},
        {1.3f, 0.0f, -0.3f, 0.6f, 0.9f, 0.5f, 0.6f, 0.7f, 0.8f},
        {-0.7f, 0.2f, 0.1f, 1.1f, 0.4f, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    const Matrix start = Matrix::translation({3.5f, -1.25f, 0.5f}) *
                         Matrix::rotation(0.3f, {0.2f, 0.4f, 1}) *
                         Matrix::scaling({1.5f, 0.75f, 2});
    // For append_corners only the first format is text's, with texture coordinates at 0 and two
    // components each; the second has the same sizes in the other order, and the last needs a
    // third texture coordinate, filled in as 0.
    for (const VertexFormat &format :
         {(TEXCOORD2, VERTEX2), (VERTEX2, TEXCOORD2), (VERTEX3, TEXCOORD2), (TEXCOORD3, VERTEX4)}) {
        SCOPED_TRACE(testing::Message() << "stride " << format.stride() << ", first component "
                                        << int(*format.begin()));
        Mesh at_once(format), one_by_one(format);
        MeshBuilder bulk(at_once);
        VertexByVertex single(one_by_one);
        for (PrimitiveBuilder *builder : {static_cast<PrimitiveBuilder *>(&bulk),
                                          static_cast<PrimitiveBuilder *>(&single)}) {
            builder->matrix.load(start);
            builder->textured_rects(rects, 3);
        }
        EXPECT_EQ(at_once.get_vertices().get_data(), one_by_one.get_vertices().get_data());
        EXPECT_EQ(bulk.matrix.top(), single.matrix.top());
        EXPECT_EQ(indices_of(at_once.get_batch(0)), indices_of(one_by_one.get_batch(0)));
    }
}

struct Misuse {
    const char *message;
    std::function<void(PrimitiveBuilder &)> call;
};

// Each misuse names itself and leaves the builder as it was.
TEST(PrimitiveBuilder, MisusesFailWithTheirOwnNames)
{
    Mesh mesh;
    MeshBuilder builder(mesh);
    // Three vertices put the limits at 3: offset accepts 3 and refuses 4, element accepts 2 and
    // refuses 3.
    add_vertices(builder, 3);
    const Misuse closed[] = {
        {"PrimitiveBuilder::end",
         [](PrimitiveBuilder &b) {
             b.end();
         }},
        {"PrimitiveBuilder::get_type",
         [](PrimitiveBuilder &b) {
             b.get_type();
         }},
        {"PrimitiveBuilder::element",
         [](PrimitiveBuilder &b) {
             b.element(0);
         }},
    };
    for (const Misuse &misuse : closed) {
        try {
            misuse.call(builder);
            ADD_FAILURE() << misuse.message;
        } catch (const invalid_operation &e) {
            EXPECT_STREQ(e.what(), misuse.message);
        }
    }
    try {
        builder.offset(4);
        ADD_FAILURE() << "offset beyond the vertices";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "PrimitiveBuilder::offset");
    }

    builder.begin(LINES);
    try {
        builder.begin(TRIANGLES);
        ADD_FAILURE() << "begun twice";
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "PrimitiveBuilder::begin");
    }
    // The refused begin tested for an open primitive before storing its type, so LINES survives.
    EXPECT_EQ(builder.get_type(), LINES);
    try {
        builder.element(3);
        ADD_FAILURE() << "element beyond the vertices";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "PrimitiveBuilder::element");
    }
    // The offset is still 0 after the refused offset(4), so these are vertices 2 and 0; any index
    // from a refused call would show up beside them.
    builder.element(2);
    builder.element(0);
    builder.end();
    ASSERT_EQ(mesh.get_n_batches(), 1u);
    EXPECT_EQ(indices_of(mesh.get_batch(0)), (std::vector<unsigned>{2, 0}));
}

class ImmediateDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running.
        if (!QOR_legacy_features)
            GTEST_SKIP() << "no fixed-function drawing in this context";
        Program::unbind();
        Testing::clear_to_black();
    }
};

// Two triangles of one quad over the left half, in red, drawn as each ends; the second one
// reuses two vertices of the first.
void draw_left_half(Immediate &immediate)
{
    immediate.color(1, 0, 0);
    immediate.begin(TRIANGLES);
    immediate.vertex(-1, -1);
    immediate.vertex(0, -1);
    immediate.vertex(-1, 1);
    immediate.end();
    immediate.begin(TRIANGLES);
    // Vertices stay after end, so element(1) is (0, -1) and element(2) is (-1, 1); with the new
    // (0, 1) they complete the quad.
    immediate.element(1);
    immediate.vertex(0, 1);
    immediate.element(2);
    immediate.end();
}

TEST_F(ImmediateDrawing, DrawsEachPrimitiveAtOnce)
{
    Immediate immediate((VERTEX2, COLOR4_UBYTE));
    draw_left_half(immediate);
    EXPECT_EQ(Testing::read_pixel(16, 8), (Testing::Rgb{255, 0, 0}));
    EXPECT_EQ(Testing::read_pixel(16, 56), (Testing::Rgb{255, 0, 0}));
    EXPECT_EQ(Testing::read_pixel(48, 32), (Testing::Rgb{0, 0, 0}));

    immediate.begin(POINTS);
    EXPECT_THROW(immediate.reset(), invalid_operation);
    immediate.end();
    immediate.reset();
    immediate.begin(POINTS);
    // The reset dropped the four vertices, so even index 0 is out of range.
    EXPECT_THROW(immediate.element(0), std::out_of_range);
    immediate.end();
}

TEST_F(ImmediateDrawing, ReleasesABoundMeshFirst)
{
    Mesh mesh((VERTEX2, COLOR4_UBYTE));
    MeshBuilder builder(mesh);
    builder.begin(POINTS);
    builder.vertex(0, 0);
    builder.end();
    mesh.bind();
    // Without a current mesh after bind there is nothing for the immediate to release, so the test
    // would prove nothing.
    if (!Mesh::current())
        GTEST_SKIP() << "meshes bind no vertex array objects here";

    Immediate immediate((VERTEX2, COLOR4_UBYTE));
    draw_left_half(immediate);
    EXPECT_EQ(Mesh::current(), nullptr);
    EXPECT_EQ(VertexArrayObject::current(), nullptr);
    EXPECT_EQ(Testing::read_pixel(16, 8), (Testing::Rgb{255, 0, 0}));
}

} // namespace
} // namespace Qor::GL
