#ifndef QOR_LINAL_MATRIX_H_
#define QOR_LINAL_MATRIX_H_

#include "linal/not_invertible.h"
#include "linal/vector.h"

#include <cmath>
#include <utility>

namespace Qor::LinAl {

// M rows by N columns, stored column by column and contiguously (element i is row i mod M,
// column i / M), so data() can be handed to GL as it is.
template <typename T, unsigned M, unsigned N>
class Matrix {
public:
    // All elements zero.
    constexpr Matrix() = default;

    static constexpr Matrix identity() requires(M == N)
    {
        Matrix result;
        for (unsigned i = 0; i < N; ++i)
            result(i, i) = T(1);
        return result;
    }

    // From M * N values in storage order (column by column).
    static constexpr Matrix from_columns(const T *values)
    {
        Matrix result;
        for (unsigned i = 0; i < M * N; ++i)
            result.m_[i] = values[i];
        return result;
    }

    constexpr T &operator()(unsigned row, unsigned column) { return m_[column * M + row]; }
    constexpr const T &operator()(unsigned row, unsigned column) const
    {
        return m_[column * M + row];
    }

    constexpr Vector<T, M> column(unsigned c) const
    {
        Vector<T, M> result;
        for (unsigned r = 0; r < M; ++r)
            result[r] = (*this)(r, c);
        return result;
    }

    constexpr T *data() { return m_; }
    constexpr const T *data() const { return m_; }
    static constexpr unsigned rows() { return M; }
    static constexpr unsigned columns() { return N; }

    // this = this * other: other applies first to a column vector.
    constexpr Matrix &operator*=(const Matrix<T, N, N> &other) { return *this = *this * other; }

    friend constexpr bool operator==(const Matrix &, const Matrix &) = default;

private:
    T m_[M * N] = {};
};

template <typename T, unsigned M, unsigned N, unsigned P>
constexpr Matrix<T, M, P> operator*(const Matrix<T, M, N> &a, const Matrix<T, N, P> &b)
{
    // Each result column combines the columns of a, weighted by one column of b.
    Matrix<T, M, P> result;
    for (unsigned c = 0; c < P; ++c)
        for (unsigned k = 0; k < N; ++k) {
            const T weight = b(k, c);
            for (unsigned r = 0; r < M; ++r)
                result(r, c) += a(r, k) * weight;
        }
    return result;
}

template <typename T, unsigned M, unsigned N>
constexpr Vector<T, M> operator*(const Matrix<T, M, N> &a, const Vector<T, N> &v)
{
    Vector<T, M> result;
    for (unsigned k = 0; k < N; ++k)
        for (unsigned r = 0; r < M; ++r)
            result[r] += a(r, k) * v[k];
    return result;
}

// Whether every element is a finite number.
template <typename T, unsigned M, unsigned N>
bool is_finite(const Matrix<T, M, N> &m)
{
    for (unsigned i = 0; i < M * N; ++i)
        if (!is_finite(m.data()[i]))
            return false;
    return true;
}

// Gauss-Jordan elimination with partial pivoting (the first of equal candidates wins); throws
// not_invertible when a pivot is exactly zero.
template <typename T, unsigned N>
Matrix<T, N, N> invert(Matrix<T, N, N> m)
{
    Matrix<T, N, N> inverse = Matrix<T, N, N>::identity();
    auto swap_rows = [](Matrix<T, N, N> &x, unsigned a, unsigned b) {
        for (unsigned c = 0; c < N; ++c)
            std::swap(x(a, c), x(b, c));
    };
    for (unsigned c = 0; c < N; ++c) {
        unsigned pivot_row = c;
        for (unsigned r = c + 1; r < N; ++r)
            if (std::abs(m(r, c)) > std::abs(m(pivot_row, c)))
                pivot_row = r;
        if (pivot_row != c) {
            swap_rows(m, pivot_row, c);
            swap_rows(inverse, pivot_row, c);
        }
        const T pivot = m(c, c);
        if (pivot == T(0))
            throw not_invertible();
        for (unsigned r = c + 1; r < N; ++r) {
            const T factor = m(r, c) / pivot;
            for (unsigned k = 0; k < N; ++k) {
                m(r, k) -= factor * m(c, k);
                inverse(r, k) -= factor * inverse(c, k);
            }
        }
        for (unsigned k = 0; k < N; ++k) {
            m(c, k) /= pivot;
            inverse(c, k) /= pivot;
        }
    }
    for (unsigned c = N; c-- > 1;)
        for (unsigned r = 0; r < c; ++r) {
            const T factor = m(r, c);
            for (unsigned k = 0; k < N; ++k) {
                m(r, k) -= factor * m(c, k);
                inverse(r, k) -= factor * inverse(c, k);
            }
        }
    return inverse;
}

} // namespace Qor::LinAl

#endif
