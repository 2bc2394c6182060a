#ifndef QOR_GL_RENDER_CLIPPLANE_H_
#define QOR_GL_RENDER_CLIPPLANE_H_

#include "linal/vector.h"

namespace Qor::GL {

class ClipUnit;
class Matrix;
class ProgramData;

// The plane a·x + b·y + c·z + d·w = 0 of a user clip plane; points where the expression is
// negative are cut away. Bound to a numbered legacy clip plane, it passes changes on at once.
class ClipPlane {
public:
    // (0, 0, 0, 1), which keeps everything.
    ClipPlane();
    explicit ClipPlane(const LinAl::Vector4 &eq);
    // The normal as given, not normalised.
    ClipPlane(const LinAl::Vector3 &point, const LinAl::Vector3 &normal);
    // A copy occupies no clip unit.
    ClipPlane(const ClipPlane &other) = default;
    // Changes the equation as set_equation does.
    ClipPlane &operator=(const ClipPlane &other);
    // Frees every clip unit that holds the plane.
    ~ClipPlane();

    void set_equation(const LinAl::Vector4 &eq);
    // Normalises the normal; std::invalid_argument "ClipPlane::set_plane" for one that has no
    // direction.
    void set_plane(const LinAl::Vector3 &point, const LinAl::Vector3 &normal);
    const LinAl::Vector4 &get_equation() const { return eq_; }

    // Writes the equation to legacy clip plane index, which GL transforms by the current
    // model-view matrix.
    void update(unsigned index) const;
    // "clip_planes[index].equation": the equation times inverse_view, so that a world-space
    // plane reaches the shaders in eye space.
    void update_shader_data(ProgramData &data, const Matrix &inverse_view, unsigned index) const;

    // Occupies legacy clip plane index and writes the equation there. Where it already holds
    // this plane, the equation is written again only when the model-view matrix differs from
    // the one it was written under. Needs GL_QOR_clipping and GL_QOR_legacy_features.
    void bind_to(unsigned index) const;
    static void unbind_from(unsigned index);

private:
    // update, noting the model-view matrix it was written under.
    void write_to(ClipUnit &unit) const;

    LinAl::Vector4 eq_;
};

} // namespace Qor::GL

#endif
