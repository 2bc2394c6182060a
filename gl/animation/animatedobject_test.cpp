/*
 * Tests what animated objects do without any shader: how placement statements combine, which are
 * refused, and how calls for uniforms fail. Every object here is default-constructed and has no
 * technique, so its instances carry no shader data. The loader tests feed text to an instance and
 * compare its matrix or the error. The last test drives two targets through an animation player to
 * see how a failure in one affects the other.
 */
#include "gl/animation/animatedobject.h"

#include "gl/animation/animationeventobserver.h"
#include "gl/animation/animationplayer.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/render/object.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using testing::StrEq;
using testing::ThrowsMessage;

// Starts from a new instance each time, so the result depends on the text alone. The matrix is
// returned by value because the instance ends with the call.
Matrix loaded(const std::string &text)
{
    const Object object;
    AnimatedObject instance(object);
    Testing::load_text(AnimatedObject::Loader(instance), text);
    return instance.get_matrix();
}

TEST(AnimatedObject, PlacementStatementsMultiplyInFileOrder)
{
    // The point on the X axis turns onto the Y axis, then moves along X.
    const Matrix turned = loaded("position 1 0 0; rotation 90 0 0 1;");
    // The later statement acts on the point first: (2, 0, 0) turns to (0, 2, 0), then moves to (1,
    // 2, 0). The opposite order would give (0, 3, 0).
    Testing::expect_near(Testing::transform_point(turned, Vector3(2, 0, 0)), Vector3(1, 2, 0));

    Testing::expect_near(loaded("scale 3;"), loaded("scale 3 3 3;"));
    // On top of what a transform set.
    Matrix scaled = Matrix::translation(Vector3(5, 6, 5));
    scaled *= Matrix::scaling(Vector3(2, 3, 4));
    // The two positions add up to (5, 6, 5), and the scale, coming last, does not stretch them.
    Testing::expect_near(loaded("transform { position 5 5 5; }; position 0 1 0; scale 2 3 4;"),
                         scaled);
}

// A number beyond the range of float is refused as it is read.
TEST(AnimatedObject, PlacementStatementsRefuseWhatLeavesThePlacementNotFinite)
{
    const std::string beyond = "Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)";
    const struct {
        const char *statement;
        std::string error;
    } cases[] = {
        {"position 1e39 0 0;", beyond},
        {"rotation 90 0 0 0;", "std::invalid_argument (AnimatedObject::Loader::rotation)"},
        {"rotation 1e39 0 0 1;", beyond},
        {"scale 1 -1e39 1;", "Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)"},
        // Finite, but the product is beyond the range of float.
        {"scale 1e19;", "std::invalid_argument (AnimatedObject::Loader::scale)"},
        {"transform { scale 1e39; };", beyond},
    };
    const Object object;
    for (const auto &c : cases) {
        // A new instance for each case, so one refused statement cannot influence the next.
        AnimatedObject instance(object);
        EXPECT_EQ(Testing::load_error(AnimatedObject::Loader(instance),
                                      std::string("scale 1e20;\n") + c.statement),
                  "test:2: " + c.error);
        // The placement must still be exactly what the first line set, since a refused statement
        // changes nothing.
        EXPECT_EQ(instance.get_matrix(), Matrix::scaling(Vector3(1e20f, 1e20f, 1e20f)))
            << c.statement;
    }
}

TEST(AnimatedObject, WithoutShadersItHasNoShaderData)
{
    const Object object;
    AnimatedObject instance(object);
    EXPECT_THAT([&] { instance.get_shader_data(); },
                ThrowsMessage<invalid_operation>(StrEq("AnimatedObject::get_shader_data")));
    EXPECT_THAT([&] { instance.set_uniform("u", KeyFrame::AnimatedUniform(1)); },
                ThrowsMessage<invalid_operation>(StrEq("AnimatedObject::set_uniform")));
    // Unlike the two calls above, this one must return quietly, and an exception here would fail
    // the test.
    instance.set_pose_matrix(2, Matrix());
}

class Observer : public AnimationEventObserver {
public:
    // Keeps only the names, in the order of delivery, which is all the test below compares.
    void animation_event(Placeable *, const std::string &name, const Variant &) override
    {
        events.push_back(name);
    }

    std::vector<std::string> events;
};

// The placeable comes first in the player's order of targets.
struct Things {
    explicit Things(const Object &object)
        : animated(object)
    {}

    // Declared first, so it has the lower address of the two members.
    Placeable placeable;
    AnimatedObject animated;
};

TEST(AnimatedObject, PlayingPosesOrUniformsWithoutShaderDataFails)
{
    Armature armature;
    Testing::load_text(Armature::Loader(armature), "link \"root\" {};");
    Pose pose;
    pose.set_armature(armature);
    KeyFrame posed;
    posed.set_pose(pose);
    Animation posing;
    posing.add_keyframe(Time::zero, posed);
    // The same pose at both ends puts the tick at one millisecond between two posed keyframes.
    posing.add_keyframe(Time::sec, posed);

    KeyFrame tinted;
    tinted.set_uniform("tint", KeyFrame::AnimatedUniform(3, 1, 0, 0));
    Animation tinting;
    tinting.add_keyframe(Time::zero, tinted);
    // The event lies at the very start, so the first tick already passes it.
    tinting.add_event(Time::zero, "started");

    const Object object;
    Things things(object);
    AnimationPlayer player;
    Observer observer;
    // Only the plain placeable is observed, so a recorded event proves that this target was ticked
    // although the other one failed.
    player.observe(things.placeable, observer);
    player.play(things.placeable, tinting, 1);
    player.play(things.animated, posing, 1);
    EXPECT_THAT([&] { player.tick(Time::msec); },
                ThrowsMessage<std::logic_error>(
                    StrEq("pose animations are currently unimplemented")));
    // The targets ticked before still deliver their events.
    EXPECT_EQ(observer.events, std::vector<std::string>{"started"});
    // On a plain placeable the poses are not asked for.
    player.play(things.placeable, posing, 1);
    // The animations are now swapped between the targets, so the one that fails is again the
    // animated object, this time over a uniform.
    player.play(things.animated, tinting, 1);
    // The message names get_shader_data and not set_uniform, so the failure comes from asking for
    // the data, before a value is set.
    EXPECT_THAT([&] { player.tick(Time::msec); },
                ThrowsMessage<invalid_operation>(StrEq("AnimatedObject::get_shader_data")));
}

} // namespace
} // namespace Qor::GL
