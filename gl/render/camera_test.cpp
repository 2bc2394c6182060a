#include "gl/render/camera.h"

#include "gl/testing/expectnear.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Testing::expect_near;

TEST(Camera, DefaultLooksDownMinusZThroughAQuarterTurn)
{
    const Camera camera;
    expect_near(camera.get_view_matrix(), Matrix());
    expect_near(camera.get_projection_matrix(),
                Matrix::perspective(std::numbers::pi_v<float> / 4, 4.0f / 3.0f, 0.1f, 10));

    Camera moved;
    moved.set_position(Vector3(1.0f, 2.0f, 3.0f));
    moved.look_at(Vector3(1.0f, 2.0f, -5.0f));
    expect_near(Testing::transform_point(moved.get_view_matrix(), Vector3(1.0f, 2.0f, 0.0f)),
                Vector3(0.0f, 0.0f, -3.0f));
    Camera copy;
    copy.set_matrix(moved.get_matrix());
    expect_near(copy.get_view_matrix(), moved.get_view_matrix());

    moved.set_orthographic(4, 2);
    EXPECT_EQ(moved.get_aspect_ratio(), 2.0f);
    expect_near(moved.get_projection_matrix(), Matrix::ortho(-2, 2, -1, 1, 0.1f, 10));
}

// Values that give no view volume or no frame leave the camera as it was, usable.
TEST(Camera, RefusedValuesChangeNothing)
{
    Camera camera;
    const Matrix projection = camera.get_projection_matrix();
    EXPECT_THROW(camera.set_depth_clip(0, 10), std::invalid_argument);
    EXPECT_THROW(camera.set_orthographic(1, 0), std::invalid_argument);
    EXPECT_EQ(camera.get_near_clip(), 0.1f);
    EXPECT_EQ(camera.get_field_of_view(), std::numbers::pi_v<float> / 4);
    EXPECT_EQ(camera.get_projection_matrix(), projection);

    for (const Vector3 &direction : {Vector3(0.0f, 3.0f, 0.0f), Vector3()}) {
        camera.set_look_direction(direction);
        EXPECT_EQ(camera.get_look_direction(), Vector3(0.0f, 0.0f, -1.0f));
    }
    camera.look_at(camera.get_position());
    EXPECT_EQ(camera.get_view_matrix(), Matrix());
    camera.set_look_direction(Vector3(1.0f, 0.0f, 0.0f));
    expect_near(Testing::transform_point(camera.get_view_matrix(), Vector3(2.0f, 0.0f, 0.0f)),
                Vector3(0.0f, 0.0f, -2.0f));
}

} // namespace
} // namespace Qor::GL
