#ifndef QOR_GL_RENDER_DIRECTION_H_
#define QOR_GL_RENDER_DIRECTION_H_

#include "linal/vector.h"

namespace Qor::GL {

// v scaled to unit length, also when its components are huge; std::invalid_argument naming the
// operation for a vector that is not finite, or zero, or too short to normalise in floats.
LinAl::Vector3 normalize_direction(const LinAl::Vector3 &v, const char *operation);

} // namespace Qor::GL

#endif
