/*
 * Sends int and float vectors of 2 to 4 components to the matching GL uniform function. count is
 * in vectors, so 2 with N = 3 makes GL read 6 values.
 */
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

// A single vector goes out as an array of length 1.
template <typename T, unsigned N>
void UniformVector<T, N>::apply(int location) const
{
    upload(location, 1, value_);
}

// apply() has its body in this file, so these instantiations are what other files link to. A
// further T or N needs an upload() specialization as well as a line here.
template class UniformVector<int, 2>;
template class UniformVector<float, 2>;
template class UniformVector<int, 3>;
template class UniformVector<float, 3>;
template class UniformVector<int, 4>;
template class UniformVector<float, 4>;

} // namespace Qor::GL
