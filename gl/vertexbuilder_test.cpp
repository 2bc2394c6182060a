/*
 * Checks that the current matrix is applied at the moment of each call, to positions and
 * directions alike. Recorder stands in for a real sink: it implements the hook vertex_ and keeps
 * what arrives, so the first test can compare transformed positions in call order. The second test
 * reads the attribute state back through the getters and needs no vertex at all.
 */
#include "gl/vertexbuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

class Recorder : public VertexBuilder {
public:
    // Already transformed when stored; the untransformed arguments never reach the hook.
    std::vector<Vector4> positions;

protected:
    void vertex_(const Vector4 &position) override { positions.push_back(position); }
};

TEST(VertexBuilder, PositionsPassThroughTheTopMatrix)
{
    Recorder builder;
    builder.vertex(1, 2);
    // Loaded after the first vertex, so positions[0] must stay where it was.
    builder.matrix.load(Matrix::translation(Vector3(10, 0, 0)));
    builder.vertex(1, 2, 3);
    builder.vertex(1, 2, 3, 0);
    ASSERT_EQ(builder.positions.size(), 3u);
    EXPECT_EQ(builder.positions[0], Vector4(1, 2, 0, 1));
    EXPECT_EQ(builder.positions[1], Vector4(11, 2, 3, 1));
    // w = 0: a direction, not moved.
    EXPECT_EQ(builder.positions[2], Vector4(1, 2, 3, 0));
}

TEST(VertexBuilder, AttributeState)
{
    Recorder builder;
    EXPECT_EQ(builder.get_normal(), Vector3(0, 0, 1));
    EXPECT_EQ(builder.get_color(), Color(1, 1, 1, 1));

    // Directions carry w = 0, which cancels the translation by 5 but keeps the scale: (0, 0, 1)
    // becomes (0, 0, 2).
    builder.matrix.load(Matrix().translate(Vector3(5, 5, 5)).scale(Vector3(2, 2, 2)));
    builder.normal(0, 0, 1);
    EXPECT_EQ(builder.get_normal(), Vector3(0, 0, 2));
    builder.tangent(1, 0, 0);
    builder.binormal(0, 1, 0);
    EXPECT_EQ(builder.get_attrib(4), Vector4(2, 0, 0, 0));
    EXPECT_EQ(builder.get_attrib(5), Vector4(0, 2, 0, 0));

    builder.color(0.5f, 0.25f, 0);
    EXPECT_EQ(builder.get_color(), Color(0.5f, 0.25f, 0, 1));
    builder.color(0, 0, 0, 0.5f);
    EXPECT_EQ(builder.get_color().a, 0.5f);

    builder.texcoord(0.5f);
    EXPECT_EQ(builder.get_texcoord(0), Vector4(0.5f, 0, 0, 1));
    builder.texcoord(1, 2, 3);
    EXPECT_EQ(builder.get_texcoord(0), Vector4(1, 2, 3, 1));
    builder.multitexcoord(2, 1, 2);
    EXPECT_EQ(builder.get_texcoord(2), Vector4(1, 2, 0, 1));
    builder.attrib(7, 1, 2, 3, 4);
    EXPECT_EQ(builder.get_attrib(7), Vector4(1, 2, 3, 4));

    // Reading what was never set gives zeros and records them.
    EXPECT_EQ(builder.get_texcoord(3), Vector4(0, 0, 0, 0));
    // Units 0 and 2 were set, and unit 3 was added by the read above.
    EXPECT_EQ(builder.get_texcoords().size(), 3u);
    EXPECT_EQ(builder.get_attributes().count(4), 1u);
}

} // namespace
} // namespace Qor::GL
