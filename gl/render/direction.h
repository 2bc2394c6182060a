#ifndef QOR_GL_RENDER_DIRECTION_H_
#define QOR_GL_RENDER_DIRECTION_H_

#include "linal/vector.h"

namespace Qor::GL {

// v scaled to unit length; std::invalid_argument naming the operation when that gives no
// finite direction (a zero vector, one too short to normalise, or one that is not finite).
LinAl::Vector3 normalize_direction(const LinAl::Vector3 &v, const char *operation);

} // namespace Qor::GL

#endif
