/*
 * Hands column-major float matrices to the GL uniform functions for the square sizes 2, 3 and 4.
 * count is in matrices, not floats, and GL_FALSE tells GL that the values already run column by
 * column.
 */
#include "gl/uniformmatrix.h"

#include "gl/extensions/arb_shader_objects.h"

// The upload forwarders, shared by single values and arrays.
namespace Qor::GL {

template <>
void UniformMatrix<float, 2, 2>::upload(int location, unsigned count, const float *values)
{
    glUniformMatrix2fv(location, static_cast<GLsizei>(count), GL_FALSE, values);
}

template <>
void UniformMatrix<float, 3, 3>::upload(int location, unsigned count, const float *values)
{
    glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, values);
}

template <>
void UniformMatrix<float, 4, 4>::upload(int location, unsigned count, const float *values)
{
    glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, values);
}

} // namespace Qor::GL
