#ifndef QOR_GL_ANIMATION_ANIMATIONEVENTOBSERVER_H_
#define QOR_GL_ANIMATION_ANIMATIONEVENTOBSERVER_H_

#include "core/variant.h"

#include <string>

namespace Qor::GL {

class Placeable;

// Receives the timed events of playing animations.
class AnimationEventObserver {
public:
    AnimationEventObserver() = default;
    virtual ~AnimationEventObserver() = default;

    // The placeable the animation plays on; null from an iterator used on its own.
    virtual void animation_event(Placeable *, const std::string &, const Variant &) {}

protected:
    AnimationEventObserver(const AnimationEventObserver &) = default;
    AnimationEventObserver &operator=(const AnimationEventObserver &) = default;
};

} // namespace Qor::GL

#endif
