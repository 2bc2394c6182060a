/*
 * Checks that a PlacedRenderable seen as a Renderable returns the address of its own stored
 * matrix, so later placements show through without a copy, and that a new BoundingSphere is empty.
 */
#include "gl/render/placedrenderable.h"

#include "gl/render/boundingsphere.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;

class Marker : public PlacedRenderable {
public:
    void render(Renderer &, const Tag &) const override {}
};

TEST(PlacedRenderable, RenderableMatrixIsThePlacementItself)
{
    Marker marker;
    const Renderable &renderable = marker;
    ASSERT_NE(renderable.get_matrix(), nullptr);
    EXPECT_EQ(renderable.get_matrix(), &marker.get_matrix());
    EXPECT_EQ(*renderable.get_matrix(), Matrix());

    marker.set_matrix(Matrix::translation(Vector3(1, 2, 3)));
    // Columns lie one after another, so element 13 is row 1 of column 3, the y of the move.
    EXPECT_EQ((*renderable.get_matrix())[13], 2);
    // No sphere: never culled.
    EXPECT_EQ(renderable.get_bounding_sphere(), nullptr);
    EXPECT_EQ(renderable.get_instance_key(), nullptr);
}

TEST(BoundingSphere, StartsEmpty)
{
    const BoundingSphere sphere;
    EXPECT_TRUE(sphere.empty);
    EXPECT_EQ(sphere.radius, 0);
    EXPECT_EQ(sphere.center, Vector3(0, 0, 0));
}

} // namespace
} // namespace Qor::GL
