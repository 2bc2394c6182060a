/*
 * Keeps an entry for each placeable with the animations playing on it and the observers of its
 * events, and moves them on with each tick. Starting an animation either replaces what is playing
 * or stacks on top of it. A tick steps the iterators, writes matrices and uniforms to the targets
 * and only queues the events that are due. They are delivered after the pass over the entries,
 * because an observer may start or stop animations and so change the map. Placeables, animations
 * and observers are held by pointer, so they must stay alive while an entry refers to them.
 */
#include "gl/animation/animationplayer.h"

#include "gl/animation/animatedobject.h"
#include "gl/animation/animationeventobserver.h"
#include "gl/animation/armature.h"
#include "gl/render/placeable.h"

#include <algorithm>
#include <exception>

namespace Qor::GL {

namespace {

// The step of one animation: the microseconds in float times the speed, truncated.
Time::TimeDelta frame_step(const Time::TimeDelta &step, float speed)
{
    // A step of 16667 microseconds at speed 0.5 gives 8333.
    return step * speed;
}

// The animation's uniforms at the iterator's time.
void apply_uniforms(AnimatedObject &object, const Animation &animation,
                    const Animation::Iterator &iterator)
{
    // An animation without uniforms never gets to the shader data, so it can play on an object
    // that has none.
    for (unsigned i = 0; i < animation.get_n_uniforms(); ++i) {
        // Without shader data this fails as asking for it does.
        object.get_shader_data();
        object.set_uniform(animation.get_uniform_name(i), iterator.get_uniform(i));
    }
}

template <typename T>
bool contains(const std::vector<T> &list, const T &value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// Collects the events of one target while the targets are being ticked.
class AnimationPlayer::EventQueue : public AnimationEventObserver {
public:
    EventQueue(const Placeable *placeable, std::vector<PendingEvent> &events)
        : placeable_(placeable)
        , events_(events)
    {}

    // The iterator has no placeable to pass, so the argument is ignored and the queue's own is
    // stored. deliver() uses it to find the target again.
    void animation_event(Placeable *, const std::string &name, const Variant &value) override
    {
        events_.push_back(PendingEvent{placeable_, name, value});
    }

private:
    const Placeable *placeable_;
    std::vector<PendingEvent> &events_;
};

AnimationPlayer::PlayingAnimation::PlayingAnimation(const Animation &animation, float speed)
    : animation(&animation)
    , speed(speed)
    , iterator(animation)
{}

AnimationPlayer::Target::Target(Placeable &placeable)
    : placeable(&placeable)
{}

void AnimationPlayer::play(AnimatedObject &object, const Animation &animation, float speed)
{
    // The target keeps the object in addition to its placeable, as uniforms and pose matrices can
    // only be set through it.
    start_animation(object, animation, false, speed).object = &object;
}

void AnimationPlayer::play(Placeable &placeable, const Animation &animation, float speed)
{
    start_animation(placeable, animation, false, speed);
}

void AnimationPlayer::play_stacked(AnimatedObject &object, const Animation &animation,
                                   float speed)
{
    start_animation(object, animation, true, speed).object = &object;
}

void AnimationPlayer::play_stacked(Placeable &placeable, const Animation &animation, float speed)
{
    start_animation(placeable, animation, true, speed);
}

// Removes the first match only, so an animation stacked twice on a placeable needs two calls.
// Unknown placeables and animations are ignored.
void AnimationPlayer::stop(const Placeable &placeable, const Animation &animation)
{
    const auto found = targets_.find(&placeable);
    if (found == targets_.end())
        return;
    std::vector<PlayingAnimation> &animations = found->second.animations;
    const auto playing =
        std::find_if(animations.begin(), animations.end(),
                     [&](const PlayingAnimation &pa) { return pa.animation == &animation; });
    if (playing == animations.end())
        return;
    animations.erase(playing);
    // With the last animation the whole entry goes, including its observers. An animation that
    // ends by itself leaves an observed entry in place.
    if (animations.empty())
        targets_.erase(found);
}

void AnimationPlayer::stop(const Placeable &placeable)
{
    // This drops the observers too, so events still queued for the placeable are no longer
    // delivered.
    targets_.erase(&placeable);
}

void AnimationPlayer::tick(const Time::TimeDelta &step)
{
    std::vector<PendingEvent> events;
    std::exception_ptr failure;
    try {
        tick_targets(step, events);
    } catch (...) {
        // The events of the targets ticked before are delivered all the same.
        failure = std::current_exception();
    }
    // Delivery comes before the rethrow, and outside the try block. The targets after the one that
    // failed haven't been stepped in this tick.
    deliver(events);
    if (failure)
        std::rethrow_exception(failure);
}

void AnimationPlayer::observe(Placeable &placeable, AnimationEventObserver &observer)
{
    // Observing creates the entry if there is none, so an observer can be added before an
    // animation starts. Adding it twice has no effect, and it gets each event once.
    std::vector<AnimationEventObserver *> &observers = get_target(placeable).event_observers;
    if (!contains(observers, &observer))
        observers.push_back(&observer);
}

void AnimationPlayer::unobserve(const Placeable &placeable, AnimationEventObserver &observer)
{
    const auto found = targets_.find(&placeable);
    // An entry left without observers and animations isn't erased here; the next tick does that.
    if (found != targets_.end())
        std::erase(found->second.event_observers, &observer);
}

void AnimationPlayer::unobserve_all(AnimationEventObserver &observer)
{
    for (auto &[placeable, target] : targets_)
        std::erase(target.event_observers, &observer);
}

unsigned AnimationPlayer::get_n_active_animations(const Placeable &placeable) const
{
    const auto found = targets_.find(&placeable);
    return found == targets_.end() ? 0 : static_cast<unsigned>(found->second.animations.size());
}

AnimationPlayer::Target &AnimationPlayer::get_target(Placeable &placeable)
{
    // The entry is built only if the placeable is new. The key is a pointer to const for lookups,
    // while the target keeps the one it can modify.
    return targets_.try_emplace(&placeable, placeable).first->second;
}

AnimationPlayer::Target &AnimationPlayer::start_animation(Placeable &placeable,
                                                         const Animation &animation,
                                                         bool stacked, float speed)
{
    Target &target = get_target(placeable);
    // Replacing resets the base to the identity, so the animation sets the matrix outright.
    // Stacking on an idle placeable starts from its current matrix. Stacking on a running
    // animation keeps the base it has: after play() that is the identity, and the new matrix is
    // multiplied onto the first one.
    if (!stacked) {
        target.animations.clear();
        target.base_matrix = Matrix();
    } else if (target.animations.empty()) {
        target.base_matrix = placeable.get_matrix();
    }
    target.stacked = stacked;
    // The animation started last decides about the armature for the whole target, also when it has
    // none.
    target.armature = animation.get_armature();
    target.animations.emplace_back(animation, speed);
    return target;
}

void AnimationPlayer::tick_targets(const Time::TimeDelta &step, std::vector<PendingEvent> &events)
{
    for (auto i = targets_.begin(); i != targets_.end();) {
        Target &target = i->second;
        EventQueue queue(target.placeable, events);
        if (target.stacked)
            tick_stacked(target, step, queue);
        else if (!target.animations.empty())
            tick_single(target, step, queue);
        // An observed target stays in the map while idle. Erasing yields the next position, so the
        // loop advances only in the other branch.
        if (target.animations.empty() && target.event_observers.empty())
            i = targets_.erase(i);
        else
            ++i;
    }
}

void AnimationPlayer::tick_single(Target &target, const Time::TimeDelta &step, EventQueue &events)
{
    // There is exactly one animation here: play() clears the list first, and play_stacked() sets
    // the flag that leads to tick_stacked().
    PlayingAnimation &playing = target.animations.front();
    playing.iterator += frame_step(step, playing.speed);
    target.placeable->set_matrix(playing.iterator.get_matrix());
    if (target.object) {
        apply_uniforms(*target.object, *playing.animation, playing.iterator);
        if (target.armature)
            for (unsigned link = 0; link <= target.armature->get_max_link_index(); ++link)
                target.object->set_pose_matrix(link, playing.iterator.get_pose_matrix(link));
    }
    // Events are taken before the list is cleared, so those due in the final step aren't lost.
    // Clearing destroys what playing refers to and has to come last. The placeable keeps its final
    // matrix.
    playing.iterator.dispatch_events(events);
    if (playing.iterator.is_end())
        target.animations.clear();
}

void AnimationPlayer::tick_stacked(Target &target, const Time::TimeDelta &step,
                                   EventQueue &events)
{
    // The base is used instead of the placeable's current matrix, which already contains the
    // result of the last tick. With a base at x = 5 and two animations at x = 1 and x = 2, each
    // tick gives 8 rather than adding up.
    Matrix m = target.base_matrix;
    for (PlayingAnimation &playing : target.animations) {
        playing.iterator += frame_step(step, playing.speed);
        m *= playing.iterator.get_matrix();
        // The order is that of starting, so for a uniform shared by several animations the one
        // started last is set last.
        if (target.object)
            apply_uniforms(*target.object, *playing.animation, playing.iterator);
    }
    target.placeable->set_matrix(m);
    if (target.object && target.armature) {
        for (unsigned link = 0; link <= target.armature->get_max_link_index(); ++link) {
            Matrix pose;
            // Asking for a pose matrix without an armature throws, so those animations are left
            // out of the product.
            for (const PlayingAnimation &playing : target.animations)
                if (playing.animation->get_armature())
                    pose *= playing.iterator.get_pose_matrix(link);
            target.object->set_pose_matrix(link, pose);
        }
    }
    // A second loop, because an animation that ends in this step must still count in the matrices
    // above. Its share is gone from the next tick on.
    for (auto i = target.animations.begin(); i != target.animations.end();) {
        i->iterator.dispatch_events(events);
        i = i->iterator.is_end() ? target.animations.erase(i) : i + 1;
    }
    // Otherwise an idle target kept by its observers would come back here on the next tick and be
    // set to its base matrix.
    if (target.animations.empty())
        target.stacked = false;
}

void AnimationPlayer::deliver(const std::vector<PendingEvent> &events)
{
    for (const PendingEvent &event : events) {
        const auto found = targets_.find(event.placeable);
        if (found == targets_.end())
            continue;
        // A copy, because an observer may change the list while it is being walked. One added
        // during this event gets only the later ones.
        const std::vector<AnimationEventObserver *> observers = found->second.event_observers;
        for (AnimationEventObserver *observer : observers) {
            // An observer before may have stopped the placeable or removed this observer.
            const auto target = targets_.find(event.placeable);
            // If the target is gone, nobody is left to tell. If just this observer was removed,
            // the others still get the event.
            if (target == targets_.end())
                break;
            if (!contains(target->second.event_observers, observer))
                continue;
            observer->animation_event(target->second.placeable, event.name, event.value);
        }
    }
}

} // namespace Qor::GL
