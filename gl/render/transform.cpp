/*
 * Moves a transform between three forms: a matrix, its separate position, angles and scale, and
 * the keywords of a data file. The loader's handlers turn degrees into radians and mostly go
 * through the setters, which check a value before storing it and then add its bits to the mask.
 * to_matrix and from_matrix rest on the same order of factors, so a change to one needs the
 * matching change in the other.
 */
#include "gl/render/transform.h"

#include "gl/render/direction.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace Qor::GL {

namespace {

const LinAl::Vector3 x_axis(1, 0, 0);
const LinAl::Vector3 y_axis(0, 1, 0);
const LinAl::Vector3 z_axis(0, 0, 1);

// Hands back its argument, so a setter can check and assign in one expression: the throw comes
// before the member is touched. The operation becomes the exception's text.
const LinAl::Vector3 &finite(const LinAl::Vector3 &v, const char *operation)
{
    if (!LinAl::is_finite(v))
        throw std::invalid_argument(operation);
    return v;
}

} // namespace

Transform::Transform()
    : scale_(1, 1, 1)
{
}

Transform Transform::from_matrix(const Matrix &m)
{
    Transform t;
    t.position_ = LinAl::Vector3(m(0, 3), m(1, 3), m(2, 3));
    // Peel the rotations off from the left in the order they were applied last: Z, Y, X.
    t.euler_.z() = std::atan2(m(1, 0), m(0, 0));
    // With the Z turn taken off, m1(1, 0) is 0 and m1(0, 0) is not negative, which keeps the Y
    // angle within a quarter turn either way.
    const Matrix m1 = Matrix::rotation(-t.euler_.z(), z_axis) * m;
    t.euler_.y() = std::atan2(-m1(2, 0), m1(0, 0));
    const Matrix m2 = Matrix::rotation(-t.euler_.y(), y_axis) * m1;
    t.euler_.x() = std::atan2(m2(2, 1), m2(1, 1));
    const Matrix m3 = Matrix::rotation(-t.euler_.x(), x_axis) * m2;
    // Without shear only the diagonal is left. X and Y come out non-negative, so the sign of a
    // mirroring ends up in Z.
    t.scale_ = LinAl::Vector3(m3(0, 0), m3(1, 1), m3(2, 2));
    t.mask_ = POSITION | EULER | SCALE;
    return t;
}

float Transform::degrees_to_radians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) / 57.29577951308232);
}

void Transform::set_position(const LinAl::Vector3 &p)
{
    position_ = finite(p, "Transform::set_position");
    mask_ |= POSITION;
}

void Transform::set_euler(const LinAl::Vector3 &angles)
{
    euler_ = finite(angles, "Transform::set_euler");
    mask_ |= EULER;
}

void Transform::set_rotation(float angle, const LinAl::Vector3 &axis)
{
    const char *const operation = "Transform::set_rotation";
    if (!LinAl::is_finite(angle))
        throw std::invalid_argument(operation);
    // Only the angles are taken from the temporary; position, scale and their mask bits stay as
    // they were.
    euler_ = from_matrix(Matrix::rotation(angle, normalize_direction(axis, operation))).euler_;
    mask_ |= EULER;
}

void Transform::set_scale(const LinAl::Vector3 &s)
{
    scale_ = finite(s, "Transform::set_scale");
    mask_ |= SCALE;
}

void Transform::set_scale(float s)
{
    set_scale(LinAl::Vector3(s, s, s));
}

Matrix Transform::to_matrix() const
{
    // Each call multiplies on the right, so the last one, the scale, is the first to act on a
    // point.
    Matrix m;
    m.translate(position_);
    m.rotate(euler_.z(), z_axis);
    m.rotate(euler_.y(), y_axis);
    m.rotate(euler_.x(), x_axis);
    m.scale(scale_);
    return m;
}

Transform::Loader::Loader(Transform &t)
    : DataFile::ObjectLoader<Transform>(t)
{
    add("position_x", &Loader::component<POSITION_X>);
    add("position_y", &Loader::component<POSITION_Y>);
    add("position_z", &Loader::component<POSITION_Z>);
    add("position", &Loader::position);
    add("euler_x", &Loader::component<EULER_X>);
    add("euler_y", &Loader::component<EULER_Y>);
    add("euler_z", &Loader::component<EULER_Z>);
    add("euler", &Loader::euler);
    add("rotation", &Loader::rotation);
    add("scale_x", &Loader::component<SCALE_X>);
    add("scale_y", &Loader::component<SCALE_Y>);
    add("scale_z", &Loader::component<SCALE_Z>);
    // The two forms of this keyword are told apart by their number of arguments, one or three.
    add("scale", &Loader::scale_uniform);
    add("scale", &Loader::scale);
}

template <std::uint32_t Bit>
void Transform::Loader::component(float value)
{
    if (!LinAl::is_finite(value))
        throw std::invalid_argument("Transform::Loader::component");
    // Relies on the order of the mask bits, X, Y, Z within position, euler, scale. EULER_Y is
    // 0x010: index 4, axis 1, group 1.
    constexpr unsigned index = std::countr_zero(Bit);
    constexpr unsigned axis = index % 3;
    switch (index / 3) {
    case 0: obj->position_[axis] = value; break;
    case 1: obj->euler_[axis] = degrees_to_radians(value); break;
    default: obj->scale_[axis] = value; break;
    }
    obj->mask_ |= Bit;
}

void Transform::Loader::position(float x, float y, float z)
{
    obj->set_position(LinAl::Vector3(x, y, z));
}

void Transform::Loader::euler(float x, float y, float z)
{
    obj->set_euler(LinAl::Vector3(degrees_to_radians(x), degrees_to_radians(y),
                                  degrees_to_radians(z)));
}

void Transform::Loader::rotation(float angle, float x, float y, float z)
{
    obj->set_rotation(degrees_to_radians(angle), LinAl::Vector3(x, y, z));
}

void Transform::Loader::scale_uniform(float s)
{
    obj->set_scale(s);
}

void Transform::Loader::scale(float x, float y, float z)
{
    obj->set_scale(LinAl::Vector3(x, y, z));
}

} // namespace Qor::GL
