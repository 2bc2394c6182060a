#ifndef QOR_GL_RENDER_CLIPUNIT_H_
#define QOR_GL_RENDER_CLIPUNIT_H_

#include "gl/matrix.h"
#include "gl/render/numberedunit.h"

namespace Qor::GL {

class ClipPlane;

// One numbered clip plane of fixed-function GL, the ClipPlane that occupies it and the model-view
// matrix its equation was last written under (GL keeps it in eye coordinates).
class ClipUnit : public NumberedUnit<ClipUnit, ClipPlane> {
public:
    static constexpr const char *unit_range_error = "ClipUnit::get_unit";

    // GL_MAX_CLIP_PLANES, asked once. Without GL_QOR_clipping unsupported_extension, and the
    // next call tests again.
    static unsigned get_n_units();

    using NumberedUnit::NumberedUnit;

    const ClipPlane *get_plane() const { return get_occupant(); }
    // True when the unit held another plane (or none) before.
    bool set_plane(const ClipPlane *plane) { return set_occupant(plane); }

    const Matrix &get_view() const { return view_; }
    void set_view(const Matrix &view) { view_ = view; }

private:
    Matrix view_;
};

} // namespace Qor::GL

#endif
