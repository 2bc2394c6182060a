/*
 * Checks AnimationPlayer through the matrices it leaves on a placeable, the number of active
 * animations and the events that reach observers. The fixture holds three straight moves along
 * different axes, so each coordinate of a position shows how far one animation has come. A test
 * starts some of them, ticks by fixed steps and compares positions. Time passes only through tick,
 * which makes every expected value exact arithmetic on the step and the speed.
 */
#include "gl/animation/animationplayer.h"

#include "gl/animation/animationeventobserver.h"
#include "gl/matrix.h"
#include "gl/render/placeable.h"
#include "gl/testing/expectnear.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Time::TimeDelta;

TimeDelta seconds(double s)
{
    // The cast drops fractions of a microsecond; seconds(0.5) is 500000.
    return TimeDelta(static_cast<std::int64_t>(s * 1e6));
}

KeyFrame *placed_at(const Vector3 &position)
{
    // The keyframe is returned as an owning pointer, which add_move passes straight to
    // add_keyframe_owned.
    auto *keyframe = new KeyFrame;
    Transform t;
    t.set_position(position);
    keyframe->set_transform(t);
    return keyframe;
}

// From the origin to the end point in a straight line over the duration.
void add_move(Animation &animation, const Vector3 &end, TimeDelta duration)
{
    animation.add_keyframe_owned(Time::zero, placed_at(Vector3()));
    animation.add_keyframe_owned(duration, placed_at(end));
}

Vector3 position_of(const Placeable &placeable)
{
    const Matrix &m = placeable.get_matrix();
    // Elements 12 to 14 hold the translation of a column-major matrix.
    return Vector3(m[12], m[13], m[14]);
}

// Records the events and runs an action on each.
class Observer : public AnimationEventObserver {
public:
    void animation_event(Placeable *placeable, const std::string &name, const Variant &) override
    {
        // Recorded before the action runs, so an event counts even when its action stops the
        // animation or removes the observer.
        events.push_back(name);
        placeables.push_back(placeable);
        if (action)
            action(name);
    }

    std::vector<std::string> events;
    std::vector<Placeable *> placeables;
    std::function<void(const std::string &)> action;
};

class AnimationPlayerTest : public testing::Test {
protected:
    AnimationPlayerTest()
    {
        // Moves 2 units a second, while the other two move 1. Its "done" event falls on the very
        // end, so it comes due in the same tick that ends the animation.
        add_move(two_seconds, Vector3(4, 0, 0), seconds(2));
        two_seconds.add_event(seconds(1), "half");
        two_seconds.add_event(seconds(2), "done");
        add_move(up, Vector3(0, 1, 0), seconds(1));
        add_move(far, Vector3(0, 0, 10), seconds(10));
    }

    // Ticks by the step and checks where the placeable is then.
    void expect_after(TimeDelta step, const Vector3 &position)
    {
        player.tick(step);
        Testing::expect_near(position_of(placeable), position);
    }

    AnimationPlayer player;
    Placeable placeable;
    Animation two_seconds;
    Animation up;
    Animation far;
};

TEST_F(AnimationPlayerTest, PlaysToTheEndAndKeepsTheLastMatrix)
{
    player.play(placeable, two_seconds, 1);
    // The count is checked before each tick, so the animation must still be active going into the
    // fourth, which ends it at 2 seconds.
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) {
        EXPECT_EQ(player.get_n_active_animations(placeable), 1u);
        expect_after(seconds(0.5), Vector3(x, 0, 0));
    }
    EXPECT_EQ(player.get_n_active_animations(placeable), 0u);
    // With the matrix reset, a tick that still wrote the end position would show as x = 4.
    placeable.set_matrix(Matrix());
    expect_after(seconds(0.5), Vector3());
}

struct SpeedCase {
    // x is the distance covered per tick, not the final position. At 2 units a second, speed 2
    // with a step of 0.1 s gives 0.4.
    float speed;
    TimeDelta step;
    float x;
};

TEST_F(AnimationPlayerTest, SpeedScalesTheStepTruncatedToMicroseconds)
{
    // Half of one microsecond truncates to zero on each tick, so the third case never moves. The
    // negative speed runs to times before the first keyframe, where the line simply continues: -1,
    // -2, -3. None of the cases reaches 2 seconds, so each is still active after three ticks.
    const std::vector<SpeedCase> cases = {
        {2.0f, seconds(0.1), 0.4f},
        {0.5f, seconds(1), 1.0f},
        {0.5f, TimeDelta(1), 0.0f},
        {0.0f, seconds(100), 0.0f},
        {-1.0f, seconds(0.5), -1.0f},
    };
    for (const SpeedCase &c : cases) {
        SCOPED_TRACE(c.speed);
        // Playing the same animation again starts it from time zero, which keeps the cases
        // independent.
        player.play(placeable, two_seconds, c.speed);
        for (int i = 0; i < 3; ++i) {
            expect_after(c.step, Vector3(c.x * (i + 1), 0, 0));
        }
        EXPECT_EQ(player.get_n_active_animations(placeable), 1u);
    }
    // Steps of a microsecond add up at speed 1.
    player.play(placeable, far, 1);
    for (int i = 0; i < 1000; ++i)
        player.tick(TimeDelta(1));
    EXPECT_FLOAT_EQ(position_of(placeable).z(), 0.001f);
}

TEST_F(AnimationPlayerTest, StackedAnimationsMultiplyOntoTheStartingMatrix)
{
    placeable.set_matrix(Matrix::translation(Vector3(1, 0, 0)));
    player.play_stacked(placeable, two_seconds, 1);
    player.play_stacked(placeable, up, 1);
    EXPECT_EQ(player.get_n_active_animations(placeable), 2u);
    // Base 1 plus 1 from the first move gives x = 2; the second adds y = 0.5.
    expect_after(seconds(0.5), Vector3(2, 0.5f, 0));
    expect_after(seconds(0.5), Vector3(3, 1, 0));
    // The shorter one has ended and left the stack; the base stays.
    EXPECT_EQ(player.get_n_active_animations(placeable), 1u);
    // The y of the ended animation vanishes from the result, because each tick multiplies only
    // what is still in the stack onto the base: 1 + 4 = 5 and y = 0.
    expect_after(seconds(1), Vector3(5, 0, 0));
    EXPECT_EQ(player.get_n_active_animations(placeable), 0u);
    expect_after(seconds(1), Vector3(5, 0, 0));

    // A new stack starts from where the last one left the placeable.
    player.play_stacked(placeable, up, 1);
    expect_after(seconds(1), Vector3(5, 1, 0));
}

TEST_F(AnimationPlayerTest, PlayReplacesWhateverPlays)
{
    placeable.set_matrix(Matrix::translation(Vector3(1, 0, 0)));
    player.play_stacked(placeable, two_seconds, 1);
    player.play_stacked(placeable, far, 1);
    player.tick(seconds(0.5));
    player.play(placeable, up, 1);
    EXPECT_EQ(player.get_n_active_animations(placeable), 1u);
    // Neither the base of 1 nor the 1 unit already travelled survives, since a single animation
    // sets the matrix outright.
    expect_after(seconds(0.5), Vector3(0, 0.5f, 0));

    // Stacking onto a single animation keeps it, on the identity.
    player.play_stacked(placeable, far, 1);
    // Had the stack started from the current matrix, y would be 0.5 + 1 = 1.5 here.
    expect_after(seconds(0.5), Vector3(0, 1, 0.5f));
}

TEST_F(AnimationPlayerTest, StopRemovesOneAnimationOrTheWholeTarget)
{
    Placeable other;
    Observer observer;
    player.observe(placeable, observer);
    player.play_stacked(placeable, two_seconds, 1);
    player.play_stacked(placeable, up, 1);
    player.play(other, far, 1);

    // This animation plays only on the other placeable, so nothing is removed.
    player.stop(placeable, far);
    EXPECT_EQ(player.get_n_active_animations(placeable), 2u);
    player.stop(placeable, two_seconds);
    // The remaining animation ends by itself, which unlike a stop keeps the target, as it still
    // has an observer.
    player.tick(seconds(1));
    EXPECT_EQ(player.get_n_active_animations(placeable), 0u);
    EXPECT_TRUE(observer.events.empty());

    // Stopping what is not playing leaves the idle target and its observer.
    player.stop(placeable, up);
    player.play(placeable, two_seconds, 1);
    player.tick(seconds(1));
    EXPECT_EQ(observer.events, std::vector<std::string>{"half"});

    // Stopping the last animation takes the observers along.
    player.stop(placeable, two_seconds);
    player.play(placeable, two_seconds, 1);
    // Both events come due in this tick, but the observer went with the target and its list stays
    // as it was.
    player.tick(seconds(2));
    EXPECT_EQ(observer.events, std::vector<std::string>{"half"});

    player.stop(other);
    EXPECT_EQ(player.get_n_active_animations(other), 0u);
    // A placeable without a target may be stopped again.
    player.stop(other);
}

TEST_F(AnimationPlayerTest, ObserversReceiveTheEventsOfTheirPlaceable)
{
    Placeable other;
    Observer observer;
    Observer both;
    player.observe(placeable, observer);
    // Observing twice registers once: a single "half" arrives below.
    player.observe(placeable, observer);
    player.observe(placeable, both);
    player.observe(other, both);
    EXPECT_EQ(player.get_n_active_animations(placeable), 0u);
    // A target that has observers but no animations must get through a tick.
    player.tick(seconds(1));

    player.play(placeable, two_seconds, 1);
    player.play(other, two_seconds, 1);
    player.tick(seconds(1));
    EXPECT_EQ(observer.events, std::vector<std::string>{"half"});
    EXPECT_EQ(observer.placeables, std::vector<Placeable *>{&placeable});
    // One "half" from each of the two placeables.
    EXPECT_EQ(both.events.size(), 2u);

    player.unobserve(placeable, observer);
    player.unobserve_all(both);
    player.tick(seconds(1));
    EXPECT_EQ(observer.events.size(), 1u);
    EXPECT_EQ(both.events.size(), 2u);
}

TEST_F(AnimationPlayerTest, ObserversMayChangeWhatPlays)
{
    Placeable other;
    Observer observer;
    Observer next;
    Observer stopper;
    player.observe(placeable, observer);
    player.observe(placeable, next);
    player.observe(other, stopper);
    // On its end the animation starts the next one; an observer after it is still called.
    observer.action = [&](const std::string &name) {
        if (name == "done")
            player.play(placeable, up, 1);
    };
    // Removes its own target while it plays, with the observers after it.
    stopper.action = [&](const std::string &) { player.stop(other); };
    Observer after;
    player.observe(other, after);

    player.play(placeable, two_seconds, 1);
    player.play(other, two_seconds, 1);
    // One tick passes both event times, so "half" and "done" are delivered together, after all
    // matrices are written.
    player.tick(seconds(2));
    EXPECT_EQ(next.events, (std::vector<std::string>{"half", "done"}));
    // The stop on "half" also cancels the "done" already waiting for that placeable.
    EXPECT_EQ(stopper.events, std::vector<std::string>{"half"});
    EXPECT_TRUE(after.events.empty());
    EXPECT_EQ(player.get_n_active_animations(other), 0u);

    EXPECT_EQ(player.get_n_active_animations(placeable), 1u);
    // The animation started during delivery took no part in that tick, so it is at 0.5 after this
    // step and not further.
    expect_after(seconds(0.5), Vector3(0, 0.5f, 0));
}

} // namespace
} // namespace Qor::GL
