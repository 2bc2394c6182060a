#ifndef QOR_GL_RENDER_LIGHTUNIT_H_
#define QOR_GL_RENDER_LIGHTUNIT_H_

#include "gl/matrix.h"
#include "gl/render/numberedunit.h"

namespace Qor::GL {

class Light;

// One numbered fixed-function light, the Light that occupies it and the model-view matrix its
// position and spot direction were last written under (GL keeps them in eye coordinates).
class LightUnit : public NumberedUnit<LightUnit, Light> {
public:
    static constexpr const char *unit_range_error = "LightUnit::get_unit";

    // GL_MAX_LIGHTS, asked once; 0 without GL_QOR_legacy_features.
    static unsigned get_n_units();

    using NumberedUnit::NumberedUnit;

    const Light *get_light() const { return get_occupant(); }
    // True when the unit held another light (or none) before.
    bool set_light(const Light *light) { return set_occupant(light); }

    const Matrix &get_view() const { return view_; }
    void set_view(const Matrix &view) { view_ = view; }

private:
    Matrix view_;
};

} // namespace Qor::GL

#endif
