#include "demoscene/colorfadeaction.h"

namespace Qor::DemoScene {

namespace {

float mix(float from, float to, float t)
{
    return (1 - t) * from + t * to;
}

void copy_rgb(GL::Color &to, const GL::Color &from)
{
    to.r = from.r;
    to.g = from.g;
    to.b = from.b;
}

} // namespace

ColorFadeAction::ColorFadeAction(const GL::Color &target)
    : InterpolationAction(SMOOTH)
    , target_color(target)
{}

void ColorFadeAction::start(float start_beat, float duration)
{
    start_color = get_color();
    // A fade in from transparency takes the target's hue at once, and a fade out to
    // transparency keeps the current hue, so that neither passes through another colour.
    if (start_color.a == 0)
        copy_rgb(start_color, target_color);
    if (target_color.a == 0)
        copy_rgb(target_color, start_color);
    InterpolationAction::start(start_beat, duration);
}

void ColorFadeAction::interpolate(float t, float)
{
    set_color({mix(start_color.r, target_color.r, t), mix(start_color.g, target_color.g, t),
               mix(start_color.b, target_color.b, t), mix(start_color.a, target_color.a, t)});
}

} // namespace Qor::DemoScene
