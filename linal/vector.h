/*
 * A fixed-size vector with its arithmetic, products and finiteness checks, on which the matrix
 * type builds. The compound assignments do the work; the binary operators take an operand by value
 * and apply them to that copy. length and normalize go through dot and share its limits. Neither
 * indices nor divisors are checked.
 */
#ifndef QOR_LINAL_VECTOR_H_
#define QOR_LINAL_VECTOR_H_

#include <cmath>
#include <concepts>
#include <cstddef>

namespace Qor::LinAl {

// N components in the order x, y, z, w, stored contiguously (data() can be handed to GL).
template <typename T, unsigned N>
class Vector {
    static_assert(N >= 1, "a vector has at least one component");

public:
    // All components zero.
    constexpr Vector() = default;

    // Each argument is cast to T, so integers and floats can be mixed as in Vector3(0.5f, -1, 4).
    // With N = 1 this would be an implicit conversion from a single value, so that case is
    // excluded.
    template <typename... Args>
        requires(sizeof...(Args) == N && N > 1)
    constexpr Vector(Args... values)
        : v_{static_cast<T>(values)...}
    {}

    constexpr T &operator[](unsigned i) { return v_[i]; }
    constexpr const T &operator[](unsigned i) const { return v_[i]; }

    constexpr T &x() { return v_[0]; }
    constexpr T x() const { return v_[0]; }
    // The constraint makes y() on a one-component vector a compile error instead of an access past
    // the array.
    constexpr T &y() requires(N >= 2) { return v_[1]; }
    constexpr T y() const requires(N >= 2) { return v_[1]; }
    constexpr T &z() requires(N >= 3) { return v_[2]; }
    constexpr T z() const requires(N >= 3) { return v_[2]; }
    constexpr T &w() requires(N >= 4) { return v_[3]; }
    constexpr T w() const requires(N >= 4) { return v_[3]; }

    constexpr T *data() { return v_; }
    constexpr const T *data() const { return v_; }
    static constexpr unsigned size() { return N; }

    constexpr Vector &operator+=(const Vector &other)
    {
        for (unsigned i = 0; i < N; ++i)
            v_[i] += other.v_[i];
        return *this;
    }

    constexpr Vector &operator-=(const Vector &other)
    {
        for (unsigned i = 0; i < N; ++i)
            v_[i] -= other.v_[i];
        return *this;
    }

    // The factor is a copy, so v *= v.x() scales every component by the old x.
    constexpr Vector &operator*=(T factor)
    {
        for (T &value : v_)
            value *= factor;
        return *this;
    }

    constexpr Vector &operator/=(T divisor)
    {
        for (T &value : v_)
            value /= divisor;
        return *this;
    }

    friend constexpr Vector operator+(Vector a, const Vector &b) { return a += b; }
    friend constexpr Vector operator-(Vector a, const Vector &b) { return a -= b; }
    friend constexpr Vector operator-(Vector a) { return a *= T(-1); }
    friend constexpr Vector operator*(Vector a, T factor) { return a *= factor; }
    friend constexpr Vector operator*(T factor, Vector a) { return a *= factor; }
    friend constexpr Vector operator/(Vector a, T divisor) { return a /= divisor; }
    // Exact, without tolerance: 0 equals -0, and a vector holding a NaN does not even equal
    // itself.
    friend constexpr bool operator==(const Vector &, const Vector &) = default;

private:
    // The matrix-vector product adds into a default-constructed vector and depends on these zeros.
    T v_[N] = {};
};

template <typename T, unsigned N>
constexpr T dot(const Vector<T, N> &a, const Vector<T, N> &b)
{
    T sum = T(0);
    for (unsigned i = 0; i < N; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Swapping the arguments negates the result.
template <typename T>
constexpr Vector<T, 3> cross(const Vector<T, 3> &a, const Vector<T, 3> &b)
{
    return Vector<T, 3>(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                        a.x() * b.y() - a.y() * b.x());
}

// The squares can overflow before the root is taken: a float component of 1e20 gives an infinite
// length.
template <typename T, unsigned N>
T length(const Vector<T, N> &v)
{
    return std::sqrt(dot(v, v));
}

// Not finite for a zero vector.
template <typename T, unsigned N>
Vector<T, N> normalize(const Vector<T, N> &v)
{
    return v / length(v);
}

// Whether every value is a finite number.
template <std::floating_point... T>
    requires(sizeof...(T) >= 1)
bool is_finite(T... values)
{
    return (std::isfinite(values) && ...);
}

// Whether every component is a finite number.
template <typename T, unsigned N>
bool is_finite(const Vector<T, N> &v)
{
    // The scalar overload has to be declared above this one: for a plain float the call finds only
    // what is visible here.
    for (unsigned i = 0; i < N; ++i)
        if (!is_finite(v[i]))
            return false;
    return true;
}

using Vector2 = Vector<float, 2>;
using Vector3 = Vector<float, 3>;
using Vector4 = Vector<float, 4>;

} // namespace Qor::LinAl

#endif
