#ifndef QOR_DEMOSCENE_COLORFADEACTION_H_
#define QOR_DEMOSCENE_COLORFADEACTION_H_

#include "demoscene/interpolationaction.h"
#include "gl/color.h"

namespace Qor::DemoScene {

// Fades the colour of something from whatever it is at the start to a target colour, eased.
class ColorFadeAction : public InterpolationAction {
public:
    explicit ColorFadeAction(const GL::Color &target);

    void start(float start_beat, float duration) override;
    void interpolate(float t, float change) override;

    virtual GL::Color get_color() const = 0;
    virtual void set_color(const GL::Color &color) = 0;

protected:
    GL::Color start_color{1, 1, 1, 1};
    GL::Color target_color;
};

} // namespace Qor::DemoScene

#endif
