/*
 * Checks component order, arithmetic, products, normalization and finiteness of the vector type.
 * Expected values are chosen to be exact in binary where possible and compared with ==; only
 * results that round use a tolerance.
 */
#include "linal/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Qor::LinAl {
namespace {

TEST(Vector, ComponentsInOrderAndContiguous)
{
    Vector4 v(1, 2, 3, 4);
    EXPECT_EQ(v.x(), 1);
    EXPECT_EQ(v.y(), 2);
    EXPECT_EQ(v.z(), 3);
    EXPECT_EQ(v.w(), 4);
    EXPECT_EQ(v.data()[2], 3);
    v.z() = 7;
    v[3] = 8;
    EXPECT_EQ(v, Vector4(1, 2, 7, 8));
    EXPECT_EQ(Vector3(), Vector3(0, 0, 0));
    // Holds only while the class has no padding and no further member.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
}

TEST(Vector, AdditionAndScaling)
{
    const Vector3 a(1, 2, 3);
    const Vector3 b(0.5f, -1, 4);
    EXPECT_EQ(a + b, Vector3(1.5f, 1, 7));
    EXPECT_EQ(a - b, Vector3(0.5f, 3, -1));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(a / 2.0f, Vector3(0.5f, 1, 1.5f));
    Vector2 c(1, 1);
    c += Vector2(2, 3);
    c *= 0.5f;
    EXPECT_EQ(c, Vector2(1.5f, 2));
}

TEST(Vector, Products)
{
    const Vector3 x(1, 0, 0);
    const Vector3 y(0, 1, 0);
    EXPECT_EQ(cross(x, y), Vector3(0, 0, 1));
    EXPECT_EQ(cross(y, x), Vector3(0, 0, -1));
    // 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
    EXPECT_EQ(cross(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3));
    EXPECT_EQ(dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12);
    EXPECT_EQ(dot(Vector4(1, 1, 1, 1), Vector4(1, 2, 3, 4)), 10);
}

TEST(Vector, Normalization)
{
    EXPECT_EQ(length(Vector2(3, 4)), 5);
    EXPECT_EQ(normalize(Vector3(0, 0, -4)), Vector3(0, 0, -1));
    // The length is sqrt(1 + 4 + 4) = 3, and thirds are rounded in binary.
    const Vector3 n = normalize(Vector3(1, 2, 2));
    EXPECT_FLOAT_EQ(n.y(), 2.0f / 3);
    EXPECT_FLOAT_EQ(length(n), 1);
    EXPECT_FALSE(std::isfinite(normalize(Vector3()).x()));
}

TEST(Vector, Finiteness)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Near the largest float, where squares overflow: the check has to look at the components, not
    // at the length.
    EXPECT_TRUE(is_finite(Vector3(-3e38f, 0, 3e38f)));
    EXPECT_FALSE(is_finite(Vector3(0, 0, inf)));
    EXPECT_FALSE(is_finite(Vector2(std::numeric_limits<float>::quiet_NaN(), 0)));
    // Scalars, of either precision, alone or several at once.
    EXPECT_TRUE(is_finite(3e38f));
    // Narrowed to float, 1e300 would become infinite.
    EXPECT_TRUE(is_finite(1e300, -1e300));
    EXPECT_FALSE(is_finite(-inf));
    EXPECT_FALSE(is_finite(1.0f, 2.0f, inf));
    EXPECT_FALSE(is_finite(std::numeric_limits<double>::quiet_NaN(), 0.0));
}

} // namespace
} // namespace Qor::LinAl
