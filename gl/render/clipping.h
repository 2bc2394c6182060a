#ifndef QOR_GL_RENDER_CLIPPING_H_
#define QOR_GL_RENDER_CLIPPING_H_

#include "gl/bindable.h"

#include <vector>

namespace Qor::GL {

class ClipPlane;
class Matrix;
class ProgramData;

// The clip planes of a render pass by plane number; it never owns them. Bound for the
// fixed-function path it puts them into GL's legacy clip planes; bound for shaders it enables
// the clip distances of the same numbers, which the shaders compute from the uniforms of
// update_shader_data. Everything needs GL_QOR_clipping (unsupported_extension).
class Clipping : public Bindable<Clipping> {
public:
    Clipping() = default;
    // A copy holds the same planes and is not bound.
    Clipping(const Clipping &other) = default;
    // Assigned to the bound clipping, the planes change at once.
    Clipping &operator=(const Clipping &other);
    // Unbinds when bound.
    ~Clipping();

    // std::out_of_range "Clipping::attach" for a number beyond ClipUnit::get_n_units(). The
    // bound clipping takes the plane at once.
    void attach(unsigned index, const ClipPlane &plane);
    // Nothing for a number beyond those attached.
    void detach(unsigned index);
    // Null for a number beyond those attached.
    const ClipPlane *get_attached_plane(unsigned index) const;
    unsigned get_n_planes() const { return static_cast<unsigned>(planes_.size()); }

    // "clip_planes[i].equation" of each plane, turned into the eye space of view, the matrix
    // from world to eye coordinates. LinAl::not_invertible for a singular view, before anything
    // is written.
    void update_shader_data(ProgramData &data, const Matrix &view) const;

    // legacy: into the fixed-function clip planes (also needs GL_QOR_legacy_features). Binding
    // in the other mode than the bound clipping's releases that one's planes first. Bound again
    // in legacy mode, it writes only the equations last written under another model-view matrix.
    void bind(bool legacy) const;
    static void unbind();

private:
    // Takes or releases one plane number in the mode of the bound clipping.
    void bind_plane(unsigned index) const;
    static void release_plane(unsigned index);
    // Binds every plane number, then releases those from here up to previous_planes.
    void bind_planes(unsigned previous_planes) const;

    std::vector<const ClipPlane *> planes_;
};

} // namespace Qor::GL

#endif
