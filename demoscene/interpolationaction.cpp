/*
 * Turns beats into progress for subclasses to act on: start stores the range that tick later
 * divides by, so it must come first.
 */
#include "demoscene/interpolationaction.h"

namespace Qor::DemoScene {

InterpolationAction::InterpolationAction(int m)
    : mode(m)
{}

void InterpolationAction::start(float b, float d)
{
    start_beat = b;
    duration = d;
    interpolate(0, 0);
}

void InterpolationAction::tick(float beat, float delta)
{
    // Dividing by a zero duration would give NaN or infinity.
    if (duration == 0) {
        interpolate(1, 1);
        return;
    }
    float t = (beat - start_beat) / duration;
    float dt = delta / duration;
    if (mode == SMOOTH) {
        float s = smooth(t);
        // The step is the difference of two eased values.
        interpolate(s, s - smooth(t - dt));
    } else {
        interpolate(t, dt);
    }
}

void InterpolationAction::end(float)
{
    interpolate(1, 0);
}

void InterpolationAction::interpolate(float, float) {}

float InterpolationAction::smooth(float t)
{
    return t * ((3 - 2 * t) * t);
}

} // namespace Qor::DemoScene
