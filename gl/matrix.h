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

    // Inline: text layout moves its matrix for every glyph.
    Matrix &translate(const LinAl::Vector3 &t)
    {
        // Of the product with translation(t) only column 3 differs: the columns weighted by t,
        // in the product's order of terms.
        Matrix &m = *this;
        for (unsigned r = 0; r < 4; ++r)
            m(r, 3) = m(r, 0) * t.x() + m(r, 1) * t.y() + m(r, 2) * t.z() + m(r, 3);
        return m;
    }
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
