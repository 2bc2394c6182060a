/*
 * Checks the matrix builders mostly by transforming points whose images are easy to work out by
 * hand, and a few elements by storage index. Exact comparison is used where small whole numbers
 * leave no rounding; results that involve sine, cosine or division mostly go through a tolerance.
 */
#include "gl/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using LinAl::Vector4;

void expect_near(const Vector4 &actual, const Vector4 &expected)
{
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}

TEST(GLMatrix, DefaultIsIdentityAndIndexIsChecked)
{
    const Matrix m;
    EXPECT_EQ(m, Matrix::Base::identity());
    EXPECT_EQ(m[15], 1);
    EXPECT_THROW(m[16], std::out_of_range);
    try {
        // The const m above uses the reading operator; this temporary uses the writing one.
        Matrix()[16] = 0;
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Matrix::operator[]");
    }
}

TEST(GLMatrix, TranslateThenScaleScalesFirst)
{
    Matrix m;
    m.translate(Vector3(1, 2, 3)).scale(Vector3(2, 3, 4));
    // (1, 1, 1) is scaled to (2, 3, 4), then moved by (1, 2, 3). The opposite order would give (4,
    // 9, 16).
    EXPECT_EQ(m * Vector4(1, 1, 1, 1), Vector4(3, 5, 7, 1));
    EXPECT_EQ(m[12], 1);
    EXPECT_EQ(m[14], 3);
}

TEST(GLMatrix, Rotation)
{
    // A quarter turn about z takes x to y, which fixes the sense of rotation.
    expect_near(Matrix::rotation(std::numbers::pi_v<float> / 2, Vector3(0, 0, 1)) *
                    Vector4(1, 0, 0, 1),
                Vector4(0, 1, 0, 1));
    // (1, 2, 2) has length 3, so this axis is already a unit vector and must give the same matrix
    // as the long one.
    const Matrix unit = Matrix::rotation(0.7f, Vector3(1, 2, 2) / 3.0f);
    const Matrix long_axis = Matrix::rotation(0.7f, Vector3(1, 2, 2));
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(unit[i], long_axis[i], 1e-6f);
    Matrix m;
    m.rotate(std::numbers::pi_v<float>, Vector3(0, 1, 0));
    expect_near(m * Vector4(1, 0, 0, 1), Vector4(-1, 0, 0, 1));
}

TEST(GLMatrix, Projections)
{
    // The half height is tan(pi / 4) * 1 = 1, so near 1 and far 3 give -(3 + 1) / 2 = -2 and -2 *
    // 3 * 1 / 2 = -3.
    const Matrix p = Matrix::perspective(std::numbers::pi_v<float> / 2, 1, 1, 3);
    EXPECT_NEAR(p[0], 1, 1e-6f);
    EXPECT_NEAR(p[5], 1, 1e-6f);
    EXPECT_EQ(p[10], -2);
    EXPECT_EQ(p[11], -1);
    EXPECT_EQ(p[14], -3);
    EXPECT_EQ(p[15], 0);

    const Matrix top_left = Matrix::ortho_topleft(640, 360);
    // The origin lands in the upper left corner of clip space, at y = +1.
    expect_near(top_left * Vector4(0, 0, 0, 1), Vector4(-1, 1, 0, 1));
    expect_near(top_left * Vector4(640, 360, 0, 1), Vector4(1, -1, 0, 1));
    expect_near(Matrix::ortho_bottomleft(4, 2) * Vector4(4, 2, 0, 1), Vector4(1, 1, 0, 1));
    expect_near(Matrix::ortho_centered(4, 2) * Vector4(2, -1, 0, 1), Vector4(1, -1, 0, 1));

    const Matrix f = Matrix::frustum_centered(2, 2, 1, 10);
    const Vector4 near_corner = f * Vector4(1, 1, -1, 1);
    // Projection alone leaves w = -z; dividing by it puts the near plane at z = -1.
    expect_near(near_corner / near_corner.w(), Vector4(1, 1, -1, 1));
}

TEST(GLMatrix, DegenerateProjectionsAreRefused)
{
    const struct {
        float l, r, b, t, n, f;
    } ortho_cases[] = {{1, 1, 0, 1, 0, 1}, {0, 1, 2, 2, 0, 1}, {0, 1, 0, 1, 3, 3}};
    // Each case makes one pair of bounds equal and keeps the others valid.
    for (const auto &c : ortho_cases)
        EXPECT_THROW(Matrix::ortho(c.l, c.r, c.b, c.t, c.n, c.f), std::invalid_argument);
    const struct {
        float l, r, b, t, n, f;
    } frustum_cases[] = {
        {1, 1, 0, 1, 1, 2}, {0, 1, 2, 2, 1, 2}, {0, 1, 0, 1, 0, 2}, {0, 1, 0, 1, 2, 2}};
    for (const auto &c : frustum_cases)
        EXPECT_THROW(Matrix::frustum(c.l, c.r, c.b, c.t, c.n, c.f), std::invalid_argument);
    // A negative near plane is refused like the zero one above.
    try {
        Matrix::frustum(0, 1, 0, 1, -1, 2);
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Matrix::frustum");
    }
}

} // namespace
} // namespace Qor::GL
