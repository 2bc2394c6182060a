#include "gl/uniformvector.h"

#include "gl/extensions/arb_shader_objects.h"

// The upload forwarders, shared by single values and arrays.
namespace Qor::GL {

template <>
void UniformVector<int, 2>::upload(int location, unsigned count, const int *values)
{
    glUniform2iv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformVector<float, 2>::upload(int location, unsigned count, const float *values)
{
    glUniform2fv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformVector<int, 3>::upload(int location, unsigned count, const int *values)
{
    glUniform3iv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformVector<float, 3>::upload(int location, unsigned count, const float *values)
{
    glUniform3fv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformVector<int, 4>::upload(int location, unsigned count, const int *values)
{
    glUniform4iv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformVector<float, 4>::upload(int location, unsigned count, const float *values)
{
    glUniform4fv(location, static_cast<GLsizei>(count), values);
}

} // namespace Qor::GL
