#ifndef QOR_GL_RENDER_BOUNDINGSPHERE_H_
#define QOR_GL_RENDER_BOUNDINGSPHERE_H_

#include "linal/vector.h"

namespace Qor::GL {

// A sphere around a renderable's geometry, in its object coordinates.
struct BoundingSphere {
    LinAl::Vector3 center;
    float radius = 0;
    // No sphere is known yet.
    bool empty = true;
};

} // namespace Qor::GL

#endif
