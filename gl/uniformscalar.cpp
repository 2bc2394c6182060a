#include "gl/uniformscalar.h"

#include "gl/extensions/arb_shader_objects.h"

// The upload forwarders, shared by single values and arrays.
namespace Qor::GL {

template <>
void UniformScalar<int>::upload(int location, unsigned count, const int *values)
{
    glUniform1iv(location, static_cast<GLsizei>(count), values);
}

template <>
void UniformScalar<float>::upload(int location, unsigned count, const float *values)
{
    glUniform1fv(location, static_cast<GLsizei>(count), values);
}

} // namespace Qor::GL
