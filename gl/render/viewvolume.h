#ifndef QOR_GL_RENDER_VIEWVOLUME_H_
#define QOR_GL_RENDER_VIEWVOLUME_H_

#include "gl/matrix.h"
#include "linal/vector.h"

#include <array>

namespace Qor::GL {

struct BoundingSphere;
class Camera;
class Renderable;

// What a camera sees, as six planes in eye coordinates, for culling: a renderable whose
// bounding sphere lies wholly outside one of them cannot be seen. The planes are those of the
// camera's projection, so an off-axis shift and an image rotation are taken into account.
class ViewVolume {
public:
    // view: from the coordinates of the renderables to eye coordinates (the camera's view
    // matrix for a scene drawn at the top level).
    ViewVolume(const Camera &camera, const Matrix &view);

    // Whether the renderable lies wholly outside; never for one without a placement or without
    // a bounding sphere.
    bool excludes(const Renderable &renderable) const;
    // The sphere in the object coordinates of the placement.
    bool excludes(const Matrix &placement, const BoundingSphere &sphere) const;

    // Outward unit normals: a point p is outside plane (a, b, c, d) when
    // a p.x + b p.y + c p.z + d p.w > 0. Top, bottom, right, left, far, near.
    const std::array<LinAl::Vector4, 6> &get_planes() const { return planes_; }

private:
    Matrix view_;
    std::array<LinAl::Vector4, 6> planes_;
    // False when the projection gives no planes to cull with.
    bool bounded_ = true;
};

} // namespace Qor::GL

#endif
