#ifndef QOR_DEMOSCENE_COLORFADEACTION_H_
#define QOR_DEMOSCENE_COLORFADEACTION_H_

#include "demoscene/interpolationaction.h"

namespace Qor::DemoScene {

// Fades the colour of something from whatever it is at the start to a target colour, eased.
class ColorFadeAction : public InterpolationAction {
public:
    // Red, green, blue and alpha; the GL library's colour type takes its place once that
    // library exists.
    struct Color {
        float r = 0, g = 0, b = 0, a = 0;
    };

    explicit ColorFadeAction(const Color &target);

    void start(float start_beat, float duration) override;
    void interpolate(float t, float change) override;

    virtual Color get_color() const = 0;
    virtual void set_color(const Color &color) = 0;

protected:
    Color start_color{1, 1, 1, 1};
    Color target_color;
};

} // namespace Qor::DemoScene

#endif
