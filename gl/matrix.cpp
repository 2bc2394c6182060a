/*
 * Builds 4x4 transforms in OpenGL's conventions: column vectors, a view along negative z and clip
 * coordinates from -1 to 1. Elements are written as (row, column) or by storage index, which is
 * column * 4 + row, so m(0, 3) and m[12] are the same element. The in-place operations multiply by
 * the result of a static builder, and the projection helpers end in ortho or frustum, where ranges
 * are checked.
 */
#include "gl/matrix.h"

#include <cmath>
#include <stdexcept>

namespace Qor::GL {

// The builders rely on this identity and write only the elements that differ from it.
Matrix::Matrix()
    : Base(Base::identity())
{
}

Matrix::Matrix(const Base &other)
    : Base(other)
{
}

Matrix Matrix::translation(const LinAl::Vector3 &t)
{
    Matrix m;
    m(0, 3) = t.x();
    m(1, 3) = t.y();
    m(2, 3) = t.z();
    return m;
}

Matrix Matrix::scaling(const LinAl::Vector3 &s)
{
    Matrix m;
    m(0, 0) = s.x();
    m(1, 1) = s.y();
    m(2, 2) = s.z();
    return m;
}

Matrix Matrix::rotation(float angle, const LinAl::Vector3 &axis)
{
    // The axis is normalised here, so its length does not matter, but a zero axis would divide by
    // zero and fill the matrix with NaN.
    const float length = std::sqrt(axis.x() * axis.x() + axis.y() * axis.y() + axis.z() * axis.z());
    const float x = axis.x() / length;
    const float y = axis.y() / length;
    const float z = axis.z() / length;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1 - c;
    Matrix m;
    m(0, 0) = x * x * k + c;
    m(1, 0) = x * y * k + z * s;
    m(2, 0) = x * z * k - y * s;
    m(0, 1) = x * y * k - z * s;
    m(1, 1) = y * y * k + c;
    m(2, 1) = y * z * k + x * s;
    m(0, 2) = x * z * k + y * s;
    m(1, 2) = y * z * k - x * s;
    m(2, 2) = z * z * k + c;
    return m;
}

Matrix &Matrix::scale(const LinAl::Vector3 &s)
{
    *this *= scaling(s);
    return *this;
}

Matrix &Matrix::rotate(float angle, const LinAl::Vector3 &axis)
{
    *this *= rotation(angle, axis);
    return *this;
}

Matrix Matrix::ortho(float left, float right, float bottom, float top, float near, float far)
{
    // These differences are divisors. Reversed ranges are allowed, and ortho_topleft depends on
    // that.
    if (left == right || bottom == top || near == far)
        throw std::invalid_argument("Matrix::ortho");
    Matrix m;
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (far - near);
    // Shifts the scaled range to -1..1: for 0 to 640, x = 640 gives 2 - 1 = 1.
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far + near) / (far - near);
    return m;
}

Matrix Matrix::ortho_centered(float width, float height)
{
    return ortho(-width / 2, width / 2, -height / 2, height / 2, -1, 1);
}

Matrix Matrix::ortho_bottomleft(float width, float height)
{
    return ortho(0, width, 0, height, -1, 1);
}

Matrix Matrix::ortho_topleft(float width, float height)
{
    // Bottom and top are swapped, which makes m[5] negative, so y grows downwards from the top
    // edge.
    return ortho(0, width, height, 0, -1, 1);
}

Matrix Matrix::frustum(float left, float right, float bottom, float top, float near, float far)
{
    if (left == right || bottom == top || near <= 0 || near >= far)
        throw std::invalid_argument("Matrix::frustum");
    // Starts from an empty Base, not the identity, because m[15] must be 0.
    Matrix m(Base{});
    m[0] = 2 * near / (right - left);
    m[5] = 2 * near / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(far + near) / (far - near);
    // Makes w equal to -z, so the later division by w shrinks distant points.
    m[11] = -1;
    m[14] = -2 * far * near / (far - near);
    return m;
}

Matrix Matrix::frustum_centered(float width, float height, float near, float far)
{
    return frustum(-width / 2, width / 2, -height / 2, height / 2, near, far);
}

Matrix Matrix::perspective(float fov, float aspect, float near, float far)
{
    // Half the height of the near plane, with fov the vertical angle in radians: pi / 2 at near 1
    // gives 1.
    const float h = std::tan(fov / 2) * near;
    const float w = h * aspect;
    return frustum(-w, w, -h, h, near, far);
}

float &Matrix::operator[](unsigned i)
{
    // The index is unsigned, so a negative argument wraps to a large value and is refused too.
    if (i > 15)
        throw std::out_of_range("Matrix::operator[]");
    return data()[i];
}

float Matrix::operator[](unsigned i) const
{
    if (i > 15)
        throw std::out_of_range("Matrix::operator[]");
    return data()[i];
}

} // namespace Qor::GL
