/*
 * Ties an animation to a placeable for one timeline segment. The loader or the constructor
 * supplies the pointers, validate checks them, start hands them to the player with a fitted speed,
 * and end stops that pair. Movement in between comes from the player's own ticks. start and end
 * dereference without checking, so validate must have passed first.
 */
#include "demoscene/animate.h"

#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "gl/animation/animatedobject.h"
#include "gl/animation/animation.h"
#include "gl/animation/animationplayer.h"

#include <stdexcept>

namespace Qor::DemoScene {

Animate::Loader::Loader(Animate &animate, Demo &demo)
    : DerivedObjectLoader(animate, demo)
{
    // No keyword sets the player, so it is taken from the demo here; without it validate would
    // refuse every loaded action.
    obj->player = &demo.get_animation_player();
    add("animation", &Loader::animation);
    add("stacked", &Animate::stacked);
    add("target", &Loader::target);
}

void Animate::Loader::animation(const std::string &name)
{
    obj->animation = &get_demo().get_resources().get<GL::Animation>(name);
}

void Animate::Loader::target(const std::string &name)
{
    obj->target = get_demo().get_thing<GL::Placeable>(name);
}

Animate::Animate(GL::Placeable &t, const GL::Animation &a, GL::AnimationPlayer &p, bool s)
    : target(&t)
    , animation(&a)
    , stacked(s)
    , player(&p)
{}

void Animate::validate() const
{
    if (!target)
        throw std::logic_error("null target");
    if (!animation)
        throw std::logic_error("null animation");
    if (!player)
        throw std::logic_error("null player");
}

float Animate::speed_for(const GL::Animation &animation, float duration)
{
    // Returning early for an instant segment also keeps the division below from dividing by zero.
    if (animation.is_looping() || duration == 0)
        return 1;
    // The ratio of raw counts is the length in seconds: 2 s over 4 beats gives speed 0.5.
    const double seconds = static_cast<double>(animation.get_duration().raw()) /
                           static_cast<double>(Time::sec.raw());
    return static_cast<float>(seconds / duration);
}

void Animate::start(float, float duration)
{
    const float speed = speed_for(*animation, duration);
    // An animated object also takes the animation's uniforms, however the action was made.
    if (auto *animated = dynamic_cast<GL::AnimatedObject *>(target)) {
        // The overload follows the static type, so passing *target here would choose the one for
        // plain placeables.
        if (stacked)
            player->play_stacked(*animated, *animation, speed);
        else
            player->play(*animated, *animation, speed);
    } else if (stacked) {
        player->play_stacked(*target, *animation, speed);
    } else {
        player->play(*target, *animation, speed);
    }
}

void Animate::end(float)
{
    player->stop(*target, *animation);
}

} // namespace Qor::DemoScene
