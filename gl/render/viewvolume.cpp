#include "gl/render/viewvolume.h"

#include "gl/render/boundingsphere.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"

#include <algorithm>
#include <cmath>

namespace Qor::GL {

namespace {

using Row = std::array<double, 4>;

Row row(const Matrix &m, unsigned r)
{
    return {m(r, 0), m(r, 1), m(r, 2), m(r, 3)};
}

// A point is inside where w + sign * (row of the coordinate) >= 0, so the outward plane is the
// negated sum, scaled to a unit normal.
bool outward_plane(const Row &w, const Row &coordinate, double sign, LinAl::Vector4 &plane)
{
    Row p;
    for (unsigned i = 0; i < 4; ++i)
        p[i] = -(w[i] + sign * coordinate[i]);
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(p[3]))
        return false;
    plane = LinAl::Vector4(p[0] / length, p[1] / length, p[2] / length, p[3] / length);
    return true;
}

// The largest factor by which the placement stretches a length, squared, or a bound above it:
// the largest eigenvalue of the Gram matrix of its axes is at most the largest absolute row sum
// (exact, the longest axis squared, for the usual axes at right angles).
float stretch_squared(const Matrix &m)
{
    const LinAl::Vector3 axes[3] = {
        LinAl::Vector3(m(0, 0), m(1, 0), m(2, 0)),
        LinAl::Vector3(m(0, 1), m(1, 1), m(2, 1)),
        LinAl::Vector3(m(0, 2), m(1, 2), m(2, 2)),
    };
    float largest = 0;
    for (const LinAl::Vector3 &a : axes) {
        float sum = 0;
        for (const LinAl::Vector3 &b : axes)
            sum += std::abs(LinAl::dot(a, b));
        largest = std::max(largest, sum);
    }
    return largest;
}

} // namespace

ViewVolume::ViewVolume(const Camera &camera, const Matrix &view)
    : view_(view)
{
    const Matrix &projection = camera.get_projection_matrix();
    const Row w = row(projection, 3);
    const Row x = row(projection, 0);
    const Row y = row(projection, 1);
    const Row z = row(projection, 2);
    bounded_ = outward_plane(w, y, -1, planes_[0]) && outward_plane(w, y, 1, planes_[1]) &&
               outward_plane(w, x, -1, planes_[2]) && outward_plane(w, x, 1, planes_[3]) &&
               outward_plane(w, z, -1, planes_[4]) && outward_plane(w, z, 1, planes_[5]);
}

bool ViewVolume::excludes(const Renderable &renderable) const
{
    const Matrix *placement = renderable.get_matrix();
    const BoundingSphere *sphere = renderable.get_bounding_sphere();
    return placement && sphere && excludes(*placement, *sphere);
}

bool ViewVolume::excludes(const Matrix &placement, const BoundingSphere &sphere) const
{
    // An empty sphere says nothing about where the geometry is.
    if (!bounded_ || sphere.empty)
        return false;
    const LinAl::Vector4 center(sphere.center.x(), sphere.center.y(), sphere.center.z(), 1.0f);
    const LinAl::Vector4 eye = view_ * (placement * center);
    const float radius_squared = sphere.radius * sphere.radius * stretch_squared(placement);
    for (const LinAl::Vector4 &plane : planes_) {
        const float distance = LinAl::dot(plane, eye);
        if (distance > 0 && distance * distance > radius_squared)
            return true;
    }
    return false;
}

} // namespace Qor::GL
