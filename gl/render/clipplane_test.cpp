/*
 * Tests the equation that the constructors and set_plane store, and the uniform that
 * update_shader_data derives from it. The uniform is read back by its full name, so the index in
 * the name is checked along with the numbers. Binding to clip units is not exercised.
 */
#include "gl/render/clipplane.h"

#include "gl/matrix.h"
#include "gl/programdata.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

TEST(ClipPlane, Equations)
{
    EXPECT_EQ(ClipPlane().get_equation(), Vector4(0, 0, 0, 1));
    EXPECT_EQ(ClipPlane(Vector3(0, 0, 2), Vector3(0, 0, 1)).get_equation(), Vector4(0, 0, 1, -2));
    // The constructor takes the normal as it is; set_plane normalises it.
    EXPECT_EQ(ClipPlane(Vector3(0, 0, 2), Vector3(0, 0, 2)).get_equation(), Vector4(0, 0, 2, -4));
    ClipPlane plane;
    plane.set_plane(Vector3(0, 0, 2), Vector3(0, 0, 2));
    EXPECT_EQ(plane.get_equation(), Vector4(0, 0, 1, -2));
    try {
        plane.set_plane(Vector3(1, 1, 1), Vector3(0, 0, 0));
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "ClipPlane::set_plane");
    }
    // The rejected normal must leave the equation of the earlier call.
    EXPECT_EQ(plane.get_equation(), Vector4(0, 0, 1, -2));
}

TEST(ClipPlane, ShaderDataInEyeSpace)
{
    const ClipPlane plane(Vector4(0, 0, 1, -2));
    ProgramData data;
    plane.update_shader_data(data, Matrix(), 0);
    auto equation = [&](const std::string &name) {
        // The cast to a reference throws when the uniform has another type, which fails the test.
        const float *v =
            dynamic_cast<const UniformVector<float, 4> &>(data.get_uniform(name)).get_value();
        return Vector4(v[0], v[1], v[2], v[3]);
    };
    EXPECT_EQ(equation("clip_planes[0].equation"), Vector4(0, 0, 1, -2));
    // The inverse of a view that moves the world by (0, 0, -5).
    plane.update_shader_data(data, Matrix::translation(Vector3(0, 0, 5)), 3);
    // The matrix's last column is (0, 0, 5, 1), so the fourth component is 1 * 5 - 2 * 1 = 3.
    EXPECT_EQ(equation("clip_planes[3].equation"), Vector4(0, 0, 1, 3));
    // A row vector times the matrix, not the matrix times a column.
    const ClipPlane slanted(Vector4(1, 0, 0, 0));
    // A quarter turn has the first row (0, -1, 0, 0), which this plane picks out; the opposite
    // order would give y = 1.
    slanted.update_shader_data(data, Matrix::rotation(1.5707964f, Vector3(0, 0, 1)), 1);
    const Vector4 turned = equation("clip_planes[1].equation");
    EXPECT_NEAR(turned.y(), -1, 1e-6f);
    EXPECT_NEAR(turned.x(), 0, 1e-6f);
}

} // namespace
} // namespace Qor::GL
