#ifndef QOR_DEMOSCENE_ANIMATE_H_
#define QOR_DEMOSCENE_ANIMATE_H_

#include "datafile/derivedobjectloader.h"
#include "demoscene/action.h"

#include <string>

namespace Qor::GL {
class Animation;
class AnimationPlayer;
class Placeable;
} // namespace Qor::GL

namespace Qor::DemoScene {

// Plays an animation on a thing through a player for the length of its segment: stretched to
// end exactly with the segment, unless it loops, and stopped when the segment ends. The
// player's clock runs one second per beat.
class Animate : public Action {
public:
    // Plays through the demo's animation player. "animation" names an animation of the demo's
    // resources, "target" a placeable of its things; "stacked" takes a boolean.
    class Loader : public DataFile::DerivedObjectLoader<Animate, Action::Loader> {
    public:
        Loader(Animate &animate, Demo &demo);

    private:
        void animation(const std::string &name);
        void target(const std::string &name);
    };

    // Nothing set.
    Animate() = default;
    // None is owned; all must outlive the action's runs.
    Animate(GL::Placeable &target, const GL::Animation &animation, GL::AnimationPlayer &player,
            bool stacked);

    // "null target", "null animation" or "null player", for the first one missing.
    void validate() const override;
    // Replaces what plays on the target, or with stacked plays on top of it.
    void start(float start_beat, float duration) override;
    // Stops this animation on the target; whatever else plays there goes on.
    void end(float end_beat) override;

    // The animation's length in seconds over the segment's in beats; 1 for a looping animation
    // or an instant segment.
    static float speed_for(const GL::Animation &animation, float duration);

private:
    GL::Placeable *target = nullptr;
    const GL::Animation *animation = nullptr;
    bool stacked = false;
    GL::AnimationPlayer *player = nullptr;
};

} // namespace Qor::DemoScene

#endif
