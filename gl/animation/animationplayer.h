#ifndef QOR_GL_ANIMATION_ANIMATIONPLAYER_H_
#define QOR_GL_ANIMATION_ANIMATIONPLAYER_H_

#include "core/noncopyable.h"
#include "core/timedelta.h"
#include "core/variant.h"
#include "gl/animation/animation.h"
#include "gl/matrix.h"

#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

class AnimatedObject;
class AnimationEventObserver;
class Armature;
class Placeable;

// Plays animations on placeables, one at a time, which sets the placeable's matrix outright, or
// as a stack, whose matrices multiply onto the matrix the placeable had when the stack began.
// An animated object started as one also takes the animated uniforms (a later animation of a
// stack overrides an earlier one's uniform of the same name) and the armature poses, which are
// not played: a pose animation makes tick throw std::logic_error.
// Nothing is owned: animations, placeables and observers must outlive their use here (until an
// animation ends or is stopped, until the placeable's target is gone, until the observer is
// removed).
class AnimationPlayer : private NonCopyable {
public:
    AnimationPlayer() = default;

    // Replaces whatever plays on the placeable. The speed scales the steps of tick.
    void play(AnimatedObject &object, const Animation &animation, float speed);
    void play(Placeable &placeable, const Animation &animation, float speed);
    // On top of what plays already; the first of a stack starts from the placeable's matrix.
    void play_stacked(AnimatedObject &object, const Animation &animation, float speed);
    void play_stacked(Placeable &placeable, const Animation &animation, float speed);

    // The first playing entry of the animation; the placeable's target goes when it played
    // the last one, with its observers.
    void stop(const Placeable &placeable, const Animation &animation);
    // Everything of the placeable, observers too.
    void stop(const Placeable &placeable);

    // Advances every animation, writes the matrices, then drops the animations that ended.
    // The events that came due are handed to the observers after that, so an observer may
    // play, stop and observe.
    void tick(const Time::TimeDelta &step);

    // The observer receives the events of the animations on the placeable; it keeps the
    // placeable's target alive without animations.
    void observe(Placeable &placeable, AnimationEventObserver &observer);
    void unobserve(const Placeable &placeable, AnimationEventObserver &observer);
    void unobserve_all(AnimationEventObserver &observer);

    unsigned get_n_active_animations(const Placeable &placeable) const;

private:
    struct PlayingAnimation {
        PlayingAnimation(const Animation &animation, float speed);

        const Animation *animation;
        float speed;
        Animation::Iterator iterator;
    };

    struct Target {
        explicit Target(Placeable &placeable);

        Placeable *placeable;
        // Set once an animation was started on the placeable as an animated object.
        AnimatedObject *object = nullptr;
        Matrix base_matrix;
        const Armature *armature = nullptr;
        std::vector<PlayingAnimation> animations;
        bool stacked = false;
        std::vector<AnimationEventObserver *> event_observers;
    };

    struct PendingEvent {
        const Placeable *placeable;
        std::string name;
        Variant value;
    };
    class EventQueue;

    Target &get_target(Placeable &placeable);
    Target &start_animation(Placeable &placeable, const Animation &animation, bool stacked,
                            float speed);
    void tick_targets(const Time::TimeDelta &step, std::vector<PendingEvent> &events);
    void tick_single(Target &target, const Time::TimeDelta &step, EventQueue &events);
    void tick_stacked(Target &target, const Time::TimeDelta &step, EventQueue &events);
    void deliver(const std::vector<PendingEvent> &events);

    std::map<const Placeable *, Target> targets_;
};

} // namespace Qor::GL

#endif
