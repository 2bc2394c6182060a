/*
 * Checks float vectors and matrices component by component, so a failure names the index that is
 * off, and maps points through a matrix for such checks.
 */
#ifndef QOR_GL_TESTING_EXPECTNEAR_H_
#define QOR_GL_TESTING_EXPECTNEAR_H_

#include "gl/matrix.h"
#include "linal/vector.h"

#include <gtest/gtest.h>

namespace Qor::GL::Testing {

template <unsigned N>
void expect_near(const LinAl::Vector<float, N> &actual, const LinAl::Vector<float, N> &expected,
                 float tolerance = 1e-5f)
{
    for (unsigned i = 0; i < N; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

inline void expect_near(const Matrix &actual, const Matrix &expected, float tolerance = 1e-5f)
{
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// The point p placed by m.
inline LinAl::Vector3 transform_point(const Matrix &m, const LinAl::Vector3 &p)
{
    // With w = 1 the translation of m counts; the resulting w is dropped without a divide, so this
    // suits affine matrices, not projections.
    const LinAl::Vector4 r = m * LinAl::Vector4(p.x(), p.y(), p.z(), 1.0f);
    return LinAl::Vector3(r.x(), r.y(), r.z());
}

} // namespace Qor::GL::Testing

#endif
