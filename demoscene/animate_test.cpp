/*
 * Checks the speed calculation and the effect of start and end on a real player, without a demo or
 * a timeline. The tests call the action directly and tick the player by hand, one second standing
 * for one beat. Expected matrices come from matrix_at, which plays the same animation at speed 1
 * on a separate placeable, so an expected time is a time within the animation itself.
 */
#include "demoscene/animate.h"

#include "gl/animation/animatedobject.h"
#include "gl/animation/animation.h"
#include "gl/animation/animationplayer.h"
#include "gl/animation/keyframe.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/render/object.h"
#include "gl/render/placeable.h"
#include "gl/render/transform.h"
#include "gl/testing/expectnear.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qor::DemoScene {
namespace {

using LinAl::Vector3;

// Time counts in microseconds; the cast drops any smaller fraction.
Time::TimeDelta seconds(double s)
{
    return Time::TimeDelta(static_cast<std::int64_t>(s * 1e6));
}

// The keyframe is allocated for a caller that passes it on to add_keyframe_owned, which takes it
// over.
GL::KeyFrame *placed_at(const Vector3 &position)
{
    auto *keyframe = new GL::KeyFrame;
    GL::Transform t;
    t.set_position(position);
    keyframe->set_transform(t);
    return keyframe;
}

// Two keyframes, the origin at time zero and the end position at the duration, which make the
// animation exactly that long.
void add_move(GL::Animation &animation, const Vector3 &end, double duration)
{
    animation.add_keyframe_owned(Time::zero, placed_at(Vector3()));
    animation.add_keyframe_owned(seconds(duration), placed_at(end));
}

// Where the animation puts a placeable of its own after the time, at speed 1.
GL::Matrix matrix_at(const GL::Animation &animation, double time)
{
    // A player and placeable of its own keep the reference apart from whatever the test has
    // running.
    GL::AnimationPlayer player;
    GL::Placeable placeable;
    player.play(placeable, animation, 1);
    player.tick(seconds(time));
    return placeable.get_matrix();
}

// Holds what the actions point to, so it all outlives the actions that the tests create as locals.
class AnimateTest : public testing::Test {
protected:
    AnimateTest()
    {
        add_move(two_seconds, Vector3(4, 0, 0), 2);
        add_move(up, Vector3(0, 1, 0), 1);
    }

    GL::AnimationPlayer player;
    GL::Placeable target;
    GL::Animation two_seconds;
    GL::Animation up;
};

TEST_F(AnimateTest, SpeedFitsTheAnimationToItsSegment)
{
    struct Case {
        const char *name;
        double animation_seconds;
        bool looping;
        float beats;
        float speed;
    };
    // Binary fractions and whole numbers, so the speeds can be compared exactly. The last row is 0
    // s over 4 beats, which gives speed 0.
    const Case cases[] = {
        {"2 s over 4 beats", 2, false, 4, 0.5f},
        {"2 s over 1 beat", 2, false, 1, 2},
        {"looping", 2, true, 4, 1},
        {"instant", 2, false, 0, 1},
        {"no length", 0, false, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GL::Animation animation;
        // A single keyframe at zero gives an animation with no length.
        if (c.animation_seconds > 0)
            add_move(animation, Vector3(1, 0, 0), c.animation_seconds);
        else
            animation.add_keyframe_owned(Time::zero, placed_at(Vector3()));
        animation.set_looping(c.looping);
        EXPECT_EQ(Animate::speed_for(animation, c.beats), c.speed);
    }
}

TEST_F(AnimateTest, PlaysThroughItsSegmentAndStopsAtItsEnd)
{
    Animate animate(target, two_seconds, player, false);
    animate.validate();
    // Only the duration affects the speed: 2 s over 4 beats is 0.5, so two seconds of the player's
    // clock reach second 1 of the animation.
    animate.start(8, 4);
    // One second of the player's clock per beat.
    player.tick(seconds(2));
    EXPECT_EQ(target.get_matrix(), matrix_at(two_seconds, 1));
    player.tick(seconds(2));
    EXPECT_EQ(target.get_matrix(), matrix_at(two_seconds, 2));
    animate.end(12);
    EXPECT_EQ(player.get_n_active_animations(target), 0u);
    // Stopping leaves the target where the last tick put it.
    EXPECT_EQ(target.get_matrix(), matrix_at(two_seconds, 2));

    // Run again in a longer segment: from the beginning, at the new speed.
    animate.start(20, 8);
    // The speed is now 2 / 8 = 0.25, so two seconds reach 0.5 s. Time left over from the first run
    // would show here.
    player.tick(seconds(2));
    EXPECT_EQ(target.get_matrix(), matrix_at(two_seconds, 0.5));
    animate.end(28);
    EXPECT_EQ(player.get_n_active_animations(target), 0u);
}

// Made in code or from a file, the action hands an animated object to the player as one, so
// the animation's uniforms reach it: here it has no shader data, which the player then asks for.
TEST_F(AnimateTest, AnAnimatedObjectTakesTheUniformsToo)
{
    GL::KeyFrame tinted;
    tinted.set_uniform("tint", GL::KeyFrame::AnimatedUniform(3, 1, 0, 0));
    GL::Animation tinting;
    tinting.add_keyframe(Time::zero, tinted);
    tinting.add_keyframe(Time::sec, tinted);
    const GL::Object object;
    GL::AnimatedObject animated(object);
    // The action keeps the target as a placeable, so start has to find the animated object again
    // from its dynamic type.
    Animate animate(animated, tinting, player, false);
    animate.start(0, 1);
    EXPECT_THAT([&] { player.tick(Time::msec); },
                testing::ThrowsMessage<GL::invalid_operation>(
                    testing::StrEq("AnimatedObject::get_shader_data")));
}

TEST_F(AnimateTest, StackedPlaysOnTopAndLeavesTheOthersRunning)
{
    Animate moving(target, two_seconds, player, true);
    Animate rising(target, up, player, true);
    // Moving runs at 2 / 2 = 1 and rising at 1 / 4 = 0.25, so after one second they stand at 1 s
    // and 0.25 s. The animation started later is the right-hand factor of the product.
    moving.start(0, 2);
    rising.start(0, 4);
    EXPECT_EQ(player.get_n_active_animations(target), 2u);
    player.tick(seconds(1));
    GL::Testing::expect_near(target.get_matrix(),
                             GL::Matrix(matrix_at(two_seconds, 1) * matrix_at(up, 0.25)));
    rising.end(1);
    EXPECT_EQ(player.get_n_active_animations(target), 1u);

    // Without stacked, the animation replaces what plays.
    Animate replacing(target, up, player, false);
    // The moving animation is still active at this point, so a count of 1 afterwards shows that it
    // was replaced.
    replacing.start(1, 1);
    EXPECT_EQ(player.get_n_active_animations(target), 1u);
    replacing.end(2);
    EXPECT_EQ(player.get_n_active_animations(target), 0u);
}

// All three pointers are null here, so this also fixes that the target is checked first.
TEST_F(AnimateTest, ValidateNamesTheMissingTarget)
{
    try {
        Animate().validate();
        ADD_FAILURE() << "valid";
    } catch (const std::logic_error &e) {
        EXPECT_EQ(std::string(e.what()), "null target");
    }
}

} // namespace
} // namespace Qor::DemoScene
