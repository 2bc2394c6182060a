/*
 * Checks storage order, products, inversion and the finiteness test on small cases worked out by
 * hand. Matrices are written column by column and copied in through from_columns, so each group of
 * values in a literal is a column, not a row. Results that are exact in binary are compared with
 * ==, rounded inverses through expect_near.
 */
#include "linal/matrix.h"

#include <gtest/gtest.h>

#include <limits>

namespace Qor::LinAl {
namespace {

using Matrix3 = Matrix<float, 3, 3>;
using Matrix4 = Matrix<float, 4, 4>;

// The list needs at least 16 values, as from_columns reads that many through the bare pointer.
Matrix4 make4(std::initializer_list<float> column_major)
{
    return Matrix4::from_columns(column_major.begin());
}

void expect_near(const Matrix4 &actual, const Matrix4 &expected)
{
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.data()[i], expected.data()[i], 1e-5f) << "element " << i;
}

TEST(Matrix, StoredColumnByColumn)
{
    Matrix<float, 2, 3> m;
    m(1, 2) = 5;
    EXPECT_EQ(m.data()[2 * 2 + 1], 5);
    EXPECT_EQ(m.column(2), (Vector<float, 2>(0, 5)));
    EXPECT_EQ(Matrix3::identity()(1, 1), 1);
    EXPECT_EQ(Matrix3::identity()(0, 1), 0);
}

TEST(Matrix, ProductAppliesTheRightFactorFirst)
{
    // Translation by (1, 2, 3) and scaling by 2.
    const Matrix4 translate = make4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    const Matrix4 scale = make4({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    Matrix4 m = translate;
    m *= scale;
    // (1, 1, 1) is doubled to (2, 2, 2), then moved to (3, 4, 5); in the other order it is moved
    // to (2, 3, 4), then doubled to (4, 6, 8).
    EXPECT_EQ(m * Vector4(1, 1, 1, 1), Vector4(3, 4, 5, 1));
    EXPECT_EQ(scale * translate * Vector4(1, 1, 1, 1), Vector4(4, 6, 8, 1));

    const Matrix<float, 2, 3> a = Matrix<float, 2, 3>::from_columns(
        std::initializer_list<float>{1, 4, 2, 5, 3, 6}.begin());
    const Matrix<float, 3, 2> b = Matrix<float, 3, 2>::from_columns(
        std::initializer_list<float>{7, 9, 11, 8, 10, 12}.begin());
    // The rows of a are 1 2 3 and 4 5 6, so the first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    const Matrix<float, 2, 2> ab = a * b;
    EXPECT_EQ(ab, (Matrix<float, 2, 2>::from_columns(
                      std::initializer_list<float>{58, 139, 64, 154}.begin())));
}

TEST(Matrix, InverseTimesMatrixIsIdentity)
{
    // Needs row swaps: the first column's largest entry is in the last row.
    const Matrix4 m = make4({0, 1, 2, 4, 1, 0, 3, 1, 2, 1, 0, 1, 3, 2, 1, 0});
    expect_near(invert(m) * m, Matrix4::identity());
    expect_near(m * invert(m), Matrix4::identity());

    // The second column has zero on the diagonal, so the last two rows are swapped. The pivots 2,
    // 4 and 0.5 are powers of two, which keeps the inverse exact.
    const Matrix3 n = Matrix3::from_columns(
        std::initializer_list<float>{2, 0, 0, 0, 0, 4, 0, 0.5f, 0}.begin());
    const Matrix3 expected = Matrix3::from_columns(
        std::initializer_list<float>{0.5f, 0, 0, 0, 0, 2, 0, 0.25f, 0}.begin());
    EXPECT_EQ(invert(n), expected);
}

TEST(Matrix, Finiteness)
{
    Matrix4 m = Matrix4::identity();
    EXPECT_TRUE(is_finite(m));
    m(3, 2) = -std::numeric_limits<float>::infinity();
    EXPECT_FALSE(is_finite(m));
}

TEST(Matrix, SingularMatricesAreNotInvertible)
{
    EXPECT_THROW(invert(Matrix4()), not_invertible);
    // Two equal columns.
    EXPECT_THROW(invert(make4({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0})), not_invertible);
    try {
        invert(Matrix3());
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "");
    }
}

} // namespace
} // namespace Qor::LinAl
