#ifndef QOR_GL_MATRIX_H_
#define QOR_GL_MATRIX_H_

#include "linal/matrix.h"
#include "linal/vector.h"

namespace Qor::GL {

// The 4x4 float matrix of the rendering layer, column-major (elements 12 to 14 hold the
// translation). The in-place operations post-multiply: m.translate(t) applies t before m.
class Matrix : public LinAl::Matrix<float, 4, 4> {
public:
    using Base = LinAl::Matrix<float, 4, 4>;

    // The identity.
    Matrix();
    Matrix(const Base &other);

    static Matrix translation(const LinAl::Vector3 &t);
    static Matrix scaling(const LinAl::Vector3 &s);
    // About an axis of any non-zero length, angle in radians.
    static Matrix rotation(float angle, const LinAl::Vector3 &axis);

    Matrix &translate(const LinAl::Vector3 &t);
    Matrix &scale(const LinAl::Vector3 &s);
    Matrix &rotate(float angle, const LinAl::Vector3 &axis);

    static Matrix ortho(float left, float right, float bottom, float top, float near, float far);
    static Matrix ortho_centered(float width, float height);
    static Matrix ortho_bottomleft(float width, float height);
    static Matrix ortho_topleft(float width, float height);
    static Matrix frustum(float left, float right, float bottom, float top, float near, float far);
    static Matrix frustum_centered(float width, float height, float near, float far);
    static Matrix perspective(float fov, float aspect, float near, float far);

    // Element i in storage order; std::out_of_range above 15.
    float &operator[](unsigned i);
    float operator[](unsigned i) const;
};

} // namespace Qor::GL

#endif
