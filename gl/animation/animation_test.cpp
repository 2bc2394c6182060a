/*
 * Checks how an animation turns its keyframes into curves, what those curves give at a time, and
 * which input it refuses. The helpers at the top build keyframes from a position, a uniform or
 * text and evaluate the finished curves into a matrix or a uniform value. The animation points at
 * keyframes passed by reference, so the tests keep each one in place for as long as the animation
 * uses it. Transform curves come first in the list of curves, and the uniforms' curves follow in
 * index order.
 */
#include "gl/animation/animation.h"

#include "core/key_error.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using Testing::expect_near;
using Time::TimeDelta;

constexpr float pi = std::numbers::pi_v<float>;

// Time counts whole microseconds, so the product is rounded: a plain cast would cut a value just
// below a whole number down by one.
TimeDelta seconds(double s)
{
    return TimeDelta(static_cast<std::int64_t>(std::llround(s * 1e6)));
}

// Every component set, as the slope tests need.
KeyFrame placed(const Vector3 &position)
{
    Transform t;
    t.set_position(position);
    t.set_euler(Vector3());
    t.set_scale(1.0f);
    KeyFrame keyframe;
    keyframe.set_transform(t);
    return keyframe;
}

KeyFrame with_uniform(const std::string &name, const KeyFrame::AnimatedUniform &value)
{
    KeyFrame keyframe;
    keyframe.set_uniform(name, value);
    return keyframe;
}

KeyFrame from_text(const std::string &text)
{
    KeyFrame keyframe;
    KeyFrame::Loader loader(keyframe);
    Testing::load_text(loader, text);
    return keyframe;
}

// The curves act on one matrix one after another, starting from the identity, so their order in
// the list is part of the result.
Matrix matrix_at(const Animation &animation, float time)
{
    Matrix m;
    for (unsigned i = 0; i < animation.get_transform_curve_count(); ++i)
        animation.get_curves()[i]->apply(time, m);
    return m;
}

// Uniform curves lie behind the transform curves, hence the offset. The value starts with no
// components and gets its size from the curve; an index past the end throws from at().
KeyFrame::AnimatedUniform uniform_at(const Animation &animation, unsigned index, float time)
{
    KeyFrame::AnimatedUniform value(0);
    animation.get_curves().at(animation.get_transform_curve_count() + index)->apply(time, value);
    return value;
}

struct SlopeCase {
    float start;
    float end;
    float first_x;
    float second_x;
};

TEST(Animation, SlopedKeyframeGetsTwoControlKeyframes)
{
    // Slopes are multiples of the straight line's rate. The piece goes from x = 0 to 3, so the
    // first control keyframe lies at 0 + start * 3 / 3 and the second at 3 - end * 3 / 3. Slopes
    // 0.5 and 2 therefore give 0.5 and 1.
    const std::vector<SlopeCase> cases = {
        {0, 0, 0, 3},
        {1, 1, 1, 2},
        {0.5f, 2, 0.5f, 1},
    };
    for (const SlopeCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "slopes " << c.start << " " << c.end);
        const KeyFrame first = placed(Vector3(0, 0, 0));
        const KeyFrame second = placed(Vector3(3, 0, 0));
        Animation animation;
        animation.add_keyframe(Time::zero, first);
        animation.add_keyframe(Time::sec, second, c.start, c.end);
        const auto &keyframes = animation.get_keyframes();
        ASSERT_EQ(keyframes.size(), 4u);
        EXPECT_EQ(keyframes[3].keyframe.get(), &second);
        EXPECT_FALSE(keyframes[3].control);
        const float expected_x[2] = {c.first_x, c.second_x};
        for (unsigned i = 0; i < 2; ++i) {
            const auto &control = keyframes[1 + i];
            EXPECT_TRUE(control.control);
            // The made keyframes carry the time of the keyframe they lead to, as they shape the
            // piece that ends there.
            EXPECT_EQ(control.time, Time::sec);
            const Transform &t = control.keyframe->get_transform();
            // Nine bits, one for each component of position, angles and scale.
            EXPECT_EQ(t.get_mask(), 0x1FFu);
            EXPECT_NEAR(t.get_position().x(), expected_x[i], 1e-6f);
            EXPECT_EQ(t.get_euler(), Vector3());
            EXPECT_EQ(t.get_scale(), Vector3(1, 1, 1));
            EXPECT_EQ(control.keyframe->get_pose(), nullptr);
        }
    }
}

TEST(Animation, SlopesOfOneGiveTheStraightLine)
{
    const KeyFrame first = placed(Vector3(0, 0, 0));
    const KeyFrame second = placed(Vector3(3, 0, 0));
    Animation animation;
    animation.add_keyframe(Time::zero, first);
    // The end slope is left out and the result is still straight, so it is one here as well.
    // Control points at x = 1 and 2, the thirds of the way, turn the cubic into a line, which also
    // runs on past the end: 6 at 2 s.
    animation.add_keyframe(Time::sec, second, 1.0f);
    ASSERT_EQ(animation.get_transform_curve_count(), 3u);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 2.0f})
        expect_near(matrix_at(animation, t), Matrix::translation(Vector3(3 * t, 0, 0)));
}

// The cubic with the given multiples of the straight line's rate at its ends, in Hermite form.
double hermite(double p, double v, double start_slope, double end_slope, double length, double t)
{
    // The rates are taken per unit of u, where the straight line's is v - p, so the length matters
    // only for u.
    const double u = t / length;
    const double h00 = 2 * u * u * u - 3 * u * u + 1;
    const double h10 = u * u * u - 2 * u * u + u;
    const double h01 = -2 * u * u * u + 3 * u * u;
    const double h11 = u * u * u - u * u;
    return h00 * p + h10 * start_slope * (v - p) + h01 * v + h11 * end_slope * (v - p);
}

// Three values make a quadratic, and otherwise the first four are read, so callers pass three or
// four. For {0, 6, 0} at u = 0.5 only the middle term counts: 2 * 0.5 * 0.5 * 6 = 3.
double bernstein(const std::vector<double> &y, double u)
{
    const double v = 1 - u;
    if (y.size() == 3)
        return v * v * y[0] + 2 * u * v * y[1] + u * u * y[2];
    return v * v * v * y[0] + 3 * u * v * v * y[1] + 3 * u * u * v * y[2] + u * u * u * y[3];
}

struct Stop {
    double time;
    float value;
    bool control = false;
    // Without the uniform.
    bool without = false;
};

struct InterpolationCase {
    std::string name;
    std::vector<Stop> stops;
    std::function<double(double)> expected;
    std::vector<double> times;
};

TEST(Animation, UniformCurvesInterpolateTheirKeyframes)
{
    // Outside the keyframes the end pieces run on: in the first case the last piece falls by 2 a
    // second, so 4 s gives -3. Where two keyframes share a time, that time itself still gives the
    // earlier value, 4 at 1 s, and the later value holds right after it. Control keyframes without
    // a plain value on both sides have nothing to shape, so the 9s leave the line through 2 and 4
    // as it is.
    const std::vector<InterpolationCase> cases = {
        {"straight pieces, extended at both ends",
         {{0, 1}, {1, 3}, {3, -1}},
         [](double t) { return t <= 1 ? 1 + 2 * t : 3 - 2 * (t - 1); },
         {-1, 0, 0.25, 1, 1.5, 3, 4}},
        {"one control keyframe: the quadratic Bezier",
         {{0, 0}, {0, 6, true}, {2, 0}},
         [](double t) { return bernstein({0, 6, 0}, t / 2); },
         {0, 0.5, 1, 1.5, 2}},
        {"two control keyframes: the cubic Bezier",
         {{0, 0}, {0, 3, true}, {0, -2, true}, {1, 1}},
         [](double t) { return bernstein({0, 3, -2, 1}, t); },
         {0, 0.25, 0.5, 0.75, 1}},
        {"control keyframes before the first value and after the last are ignored",
         {{0, 0, false, true}, {0, 9, true}, {0, 9, true}, {1, 2}, {2, 4}, {2, 9, true}},
         [](double t) { return 2 * t; },
         {0, 1, 1.5, 3}},
        {"a single keyframe holds its value",
         {{0, 5}},
         [](double) { return 5; },
         {-10, 0, 0.5, 100}},
        {"keyframes at one time step from one value to the next",
         {{0, 0}, {1, 4}, {1, 8}, {2, 8}},
         [](double t) { return t <= 1 ? 4 * t : 8; },
         {0.5, 1, 1.5, 2}},
        {"a step at the end holds the last value",
         {{0, 0}, {1, 4}, {1, 8}},
         [](double t) { return t <= 1 ? 4 * t : 8; },
         {0.5, 1, 1.5}},
    };
    for (const InterpolationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The animation keeps pointers to the keyframes, so each has its own allocation, which
        // stays put while the vector grows. Declared before the animation, the vector also
        // outlives it.
        std::vector<std::unique_ptr<KeyFrame>> keyframes;
        Animation animation;
        for (const Stop &stop : c.stops) {
            keyframes.push_back(std::make_unique<KeyFrame>(
                stop.without ? KeyFrame()
                             : with_uniform("u", KeyFrame::AnimatedUniform(1, stop.value))));
            if (stop.control)
                animation.add_control_keyframe(*keyframes.back());
            else
                animation.add_keyframe(seconds(stop.time), *keyframes.back());
        }
        ASSERT_EQ(animation.get_n_uniforms(), 1u);
        for (double t : c.times) {
            const KeyFrame::AnimatedUniform value = uniform_at(animation, 0, static_cast<float>(t));
            EXPECT_EQ(value.size, 1u);
            EXPECT_NEAR(value.values[0], c.expected(t), 1e-5) << "at " << t;
        }
    }
}

TEST(Animation, SlopedPiecesHaveTheirRatesAtBothEnds)
{
    const KeyFrame first = with_uniform("u", KeyFrame::AnimatedUniform(1, 1));
    const KeyFrame second = with_uniform("u", KeyFrame::AnimatedUniform(1, 4));
    Animation animation;
    animation.add_keyframe(Time::zero, first);
    // The straight line rises by 3 in 2 s, or 1.5 a second, so the curve starts at 0.75 and
    // arrives at 3 a second.
    animation.add_keyframe(seconds(2), second, 0.5f, 2.0f);
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.0})
        EXPECT_NEAR(uniform_at(animation, 0, static_cast<float>(t)).values[0],
                    hermite(1, 4, 0.5, 2, 2, t), 1e-5)
            << "at " << t;
}

// Each expected curve is a target with a component, where -1 stands for one curve over all three
// components and 0 to 2 for x, y or z.
struct CurveSet {
    std::string name;
    std::vector<std::string> keyframes;
    std::vector<std::pair<Animation::CurveTarget, int>> curves;
};

TEST(Animation, TransformCurvesFollowTheComponentsSet)
{
    using A = Animation;
    // A keyframe that sets position x alone splits the position into one curve per component,
    // listed from z to x. A component that no keyframe sets gets no curve, such as the y angle in
    // "some angles".
    const std::vector<CurveSet> cases = {
        {"all positions", {"position 0 0 0;", "position 1 2 3;"}, {{A::POSITION, -1}}},
        {"one position x only",
         {"position 0 0 0;", "transform { position_x 1; };"},
         {{A::POSITION, 2}, {A::POSITION, 1}, {A::POSITION, 0}}},
        {"all angles", {"rotation 90 0 0 1;", "rotation 0 0 0 1;"}, {{A::EULER, -1}}},
        {"some angles",
         {"transform { euler_x 10; };", "transform { euler_z 5; };"},
         {{A::EULER, 2}, {A::EULER, 0}}},
        {"position and scale",
         {"position 0 0 0; scaling 1;", "position 1 1 1; scaling 2;"},
         {{A::POSITION, -1}, {A::SCALE, -1}}},
        {"scale y only", {"transform { scale_y 2; };", ""}, {{A::SCALE, 1}}},
        {"nothing", {"", ""}, {}},
    };
    for (const CurveSet &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KeyFrame> keyframes;
        for (const std::string &text : c.keyframes)
            keyframes.push_back(from_text(text));
        Animation animation;
        // Adding starts only when the vector is complete, because growth would move the keyframes
        // that the animation points to.
        for (std::size_t i = 0; i < keyframes.size(); ++i)
            animation.add_keyframe(seconds(static_cast<double>(i)), keyframes[i]);
        ASSERT_EQ(animation.get_transform_curve_count(), c.curves.size());
        EXPECT_EQ(animation.get_curves().size(), c.curves.size());
        for (std::size_t i = 0; i < c.curves.size(); ++i) {
            EXPECT_EQ(animation.get_curves()[i]->get_target(), c.curves[i].first) << i;
            EXPECT_EQ(animation.get_curves()[i]->get_component(), c.curves[i].second) << i;
        }
    }
}

// The keyframe at 1 s sets x alone, so x goes 0, 5, 2 while y and z run straight from 0 s to 2 s.
// At 0.5 s x is half of 5, and y is a quarter of 4, which is 1.
TEST(Animation, ComponentCurvesTakeOnlyTheKeyframesThatSetThem)
{
    const KeyFrame a = from_text("position 0 0 0;");
    const KeyFrame b = from_text("transform { position_x 5; };");
    const KeyFrame c = from_text("position 2 4 6;");
    Animation animation;
    animation.add_keyframe(Time::zero, a);
    animation.add_keyframe(seconds(1), b);
    animation.add_keyframe(seconds(2), c);
    expect_near(matrix_at(animation, 1), Matrix::translation(Vector3(5, 2, 3)));
    expect_near(matrix_at(animation, 0.5f), Matrix::translation(Vector3(2.5f, 1, 1.5f)));
    expect_near(matrix_at(animation, 1.5f), Matrix::translation(Vector3(3.5f, 3, 4.5f)));
}

TEST(Animation, NoKeyframesNoCurves)
{
    Animation animation;
    EXPECT_EQ(animation.get_duration(), Time::zero);
    EXPECT_TRUE(animation.get_curves().empty());

    // Slopes between keyframes that set only the position: the angles and scales of the made
    // control keyframes have no plain keyframe to start from, so they make no curve.
    const KeyFrame first = from_text("position 0 0 0;");
    const KeyFrame second = from_text("position 3 0 0;");
    animation.add_keyframe(Time::zero, first);
    animation.add_keyframe(Time::sec, second, 0.0f);
    EXPECT_EQ(animation.get_transform_curve_count(), 1u);
    expect_near(matrix_at(animation, 1), Matrix::translation(Vector3(3, 0, 0)));
}

struct Rejection {
    std::string name;
    TimeDelta time;
    std::function<KeyFrame()> keyframe;
    // A control keyframe comes at the last time, so only the other checks refuse it.
    bool refused_as_control;
};

// Every check comes before any change, in the sloped form too: it must not leave the control
// keyframes it would have made for the refused one.
TEST(Animation, ARefusedKeyframeLeavesTheAnimationAsItWas)
{
    // Both armatures are built alike, so only the identity of the object a pose belongs to tells
    // them apart.
    Armature one, other;
    const Pose pose_of_one(one), pose_of_other(other);
    // The animation ends at 1 s. The keyframe at 0.5 s is refused for its time alone, while those
    // at 2 s come late enough and fail only by the uniform's two components instead of one, or by
    // the armature.
    const std::vector<Rejection> cases = {
        {"earlier than the last", seconds(0.5), [] { return KeyFrame(); }, false},
        {"uniform of another size", seconds(2),
         [] { return with_uniform("u", KeyFrame::AnimatedUniform(2, 1, 1)); }, true},
        {"pose of another armature", seconds(2),
         [&] {
             KeyFrame k;
             k.set_pose(pose_of_other);
             return k;
         },
         true},
    };
    for (const Rejection &c : cases) {
        SCOPED_TRACE(c.name);
        KeyFrame first = with_uniform("u", KeyFrame::AnimatedUniform(1, 0));
        first.set_pose(pose_of_one);
        const KeyFrame second = with_uniform("u", KeyFrame::AnimatedUniform(1, 1));
        Animation animation;
        animation.add_keyframe(Time::zero, first);
        animation.add_keyframe(seconds(1), second);
        const Animation::Curve *curve = animation.get_curves().back().get();
        const KeyFrame refused = c.keyframe();

        EXPECT_THROW(animation.add_keyframe(c.time, refused), std::invalid_argument);
        EXPECT_THROW(animation.add_keyframe(c.time, refused, 0.0f, 0.0f), std::invalid_argument);
        if (c.refused_as_control) {
            EXPECT_THROW(animation.add_control_keyframe(refused), std::invalid_argument);
        }
        // A refused call does not take ownership, so the pointer is lent with get() and the
        // unique_ptr still frees the keyframe.
        auto owned = std::make_unique<KeyFrame>(refused);
        EXPECT_THROW(animation.add_keyframe_owned(c.time, owned.get()), std::invalid_argument);

        EXPECT_EQ(animation.get_keyframes().size(), 2u);
        EXPECT_EQ(animation.get_n_uniforms(), 1u);
        EXPECT_EQ(animation.get_curves().back().get(), curve);
        EXPECT_EQ(animation.get_armature(), &one);
    }
}

TEST(Animation, SlopesThatAreNotFiniteOrTooSteepForFloatAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        KeyFrame from, to;
        float start, end;
    };
    // Infinity and NaN are refused as they are. The other slopes are finite, but a control
    // keyframe lies a third of the slope times the distance from its end: 3e38 * 100 / 3 is 1e40
    // and 1e10 * 1e30 / 3 about 3e39, both above the largest float, about 3.4e38.
    const Case cases[] = {
        {placed(Vector3()), placed(Vector3(100, 0, 0)), inf, 1},
        {placed(Vector3()), placed(Vector3(100, 0, 0)), 1, nan},
        // Control keyframes beyond the range of float.
        {placed(Vector3()), placed(Vector3(100, 0, 0)), 3e38f, 1},
        {placed(Vector3()), placed(Vector3(100, 0, 0)), 1, -3e38f},
        {with_uniform("u", KeyFrame::AnimatedUniform(1, 0)),
         with_uniform("u", KeyFrame::AnimatedUniform(1, 1e30f)), 1e10f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "slopes " << c.start << " " << c.end);
        Animation animation;
        animation.add_keyframe(Time::zero, c.from);
        try {
            animation.add_keyframe(seconds(1), c.to, c.start, c.end);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Animation::add_keyframe");
        }
        EXPECT_EQ(animation.get_keyframes().size(), 1u);
    }
}

TEST(Animation, FirstKeyframeIsPlainAtZero)
{
    const KeyFrame keyframe;
    Animation animation;
    try {
        animation.add_keyframe(seconds(0.5), keyframe);
        ADD_FAILURE() << "first keyframe at 0.5 s";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Animation::add_keyframe");
    }
    // A control keyframe needs a plain one before it. What is wrong is the state of the animation,
    // not the argument, hence another exception type than above.
    try {
        animation.add_control_keyframe(keyframe);
        ADD_FAILURE() << "control keyframe first";
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Animation::add_control_keyframe");
    }
    auto owned = std::make_unique<KeyFrame>();
    try {
        animation.add_control_keyframe_owned(owned.get());
        ADD_FAILURE() << "control keyframe first";
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Animation::add_control_keyframe_owned");
    }
    EXPECT_TRUE(animation.get_keyframes().empty());

    // The sloped form has no piece to shape before the first keyframe.
    animation.add_keyframe(Time::zero, keyframe, 0.0f);
    // Two keyframes may share a time, and one object may be added twice. The count of two shows
    // that the slopes before made no control keyframes.
    animation.add_keyframe(Time::zero, keyframe);
    EXPECT_EQ(animation.get_keyframes().size(), 2u);
    animation.add_keyframe_owned(seconds(2), owned.release());
    animation.add_control_keyframe_owned(new KeyFrame);
    EXPECT_EQ(animation.get_duration(), seconds(2));
    // The last piece already has a control keyframe, to which the slopes would add two more.
    try {
        animation.add_keyframe(seconds(3), keyframe, 1.0f);
        ADD_FAILURE() << "slopes after a control keyframe";
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Animation::add_keyframe");
    }
}

TEST(Animation, AThirdControlKeyframeInARowIsRefusedWhenTheCurvesAreBuilt)
{
    KeyFrame keyframe = with_uniform("u", KeyFrame::AnimatedUniform(1, 2));
    keyframe.set_transform(placed(Vector3(1, 0, 0)).get_transform());
    Animation animation;
    animation.add_keyframe(Time::zero, keyframe);
    ASSERT_EQ(animation.get_transform_curve_count(), 3u);
    // Each of these is accepted; the refusal comes when a plain keyframe closes the piece.
    for (int i = 0; i < 3; ++i)
        animation.add_control_keyframe(keyframe);
    try {
        animation.add_keyframe(seconds(1), keyframe);
        ADD_FAILURE() << "three control keyframes in a row";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "too many control keyframes");
    }
    // Unlike a refused keyframe, this one stays: one at the start, three control keyframes and the
    // last make five.
    EXPECT_EQ(animation.get_keyframes().size(), 5u);
    // No transform curve counted that is not there, and the uniform still finds its curve.
    EXPECT_EQ(animation.get_transform_curve_count(), 0u);
    ASSERT_EQ(animation.get_curves().size(), 1u);
    // A zero curve stands in the uniform's place, though each keyframe holds 2.
    EXPECT_EQ(uniform_at(animation, 0, 0.5f).values[0], 0);
}

TEST(Animation, UniformsInOrderOfFirstAppearance)
{
    // "b" is set before "a" in the same keyframe and still gets the later index, so the order of
    // the calls does not decide it. Uniforms first seen in later keyframes come after these.
    KeyFrame first;
    first.set_uniform("b", KeyFrame::AnimatedUniform(2, 1, 2));
    first.set_uniform("a", KeyFrame::AnimatedUniform(1, 3));
    KeyFrame second;
    second.set_uniform("c", KeyFrame::AnimatedUniform(4, 1, 2, 3, 4));
    second.set_uniform("a", KeyFrame::AnimatedUniform(1, 5));
    // Only a control keyframe animates "d": its curve is zero, in its place.
    const KeyFrame control = with_uniform("d", KeyFrame::AnimatedUniform(3, 9, 9, 9));
    const KeyFrame none;

    Animation animation;
    animation.add_keyframe(Time::zero, first);
    animation.add_keyframe(seconds(1), second);
    animation.add_control_keyframe(control);
    animation.add_keyframe(seconds(2), none);
    ASSERT_EQ(animation.get_n_uniforms(), 4u);
    const char *const names[] = {"a", "b", "c", "d"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(animation.get_uniform_name(i), names[i]);
        EXPECT_EQ(animation.get_uniform_index(names[i]), i);
    }
    EXPECT_EQ(animation.get_curves().size(), animation.get_transform_curve_count() + 4u);
    const KeyFrame::AnimatedUniform d = uniform_at(animation, 3, 1.5f);
    EXPECT_EQ(d.size, 3u);
    EXPECT_EQ(d.values[0], 0);
    // "c" has a single plain value, at 1 s, which holds at 0 s too. "a" goes from 3 to 5 and is at
    // 4 halfway.
    EXPECT_EQ(uniform_at(animation, 2, 0).values[3], 4);
    EXPECT_EQ(uniform_at(animation, 0, 0.5f).values[0], 4);

    try {
        animation.get_uniform_name(4);
        ADD_FAILURE() << "a fifth uniform";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Animation::get_uniform_name");
    }
    try {
        animation.get_uniform_index("e");
        ADD_FAILURE() << "an unknown uniform";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"e\"");
    }
}

TEST(Animation, ArmatureIsFixedByTheFirstKeyframes)
{
    Armature one, other;
    const Pose pose(one);
    KeyFrame posed;
    posed.set_pose(pose);

    Animation animation;
    // Without a pose in any keyframe the armature can still be replaced; after one, only the same
    // armature is accepted again.
    animation.set_armature(other);
    animation.set_armature(one);
    animation.add_keyframe(Time::zero, posed);
    animation.set_armature(one);
    try {
        animation.set_armature(other);
        ADD_FAILURE() << "armature changed";
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Animation::set_armature");
    }

    const KeyFrame plain;
    Animation implied;
    implied.add_keyframe(Time::zero, plain);
    implied.add_keyframe(seconds(1), posed);
    EXPECT_EQ(implied.get_armature(), &one);
}

TEST(Animation, EventsKeepTheirOrderAndValues)
{
    Animation animation;
    // The later event is added first and stays first: events keep the order of the calls, not of
    // their times.
    animation.add_event(seconds(2), "late", 3);
    animation.add_event(seconds(1), "early");
    ASSERT_EQ(animation.get_events().size(), 2u);
    EXPECT_EQ(animation.get_events()[0].name, "late");
    EXPECT_EQ(animation.get_events()[0].value.value<int>(), 3);
    EXPECT_EQ(animation.get_events()[1].time, seconds(1));
    EXPECT_FALSE(animation.get_events()[1].value.check_type<int>());
}

// Knots with one value throughout, two at time 0 and two at 1, so the curve gives v wherever it is
// applied, as at 7 in a test below.
template <unsigned N>
std::vector<typename Animation::ValueCurve<N>::Knot> constant(const LinAl::Vector<double, N> &v)
{
    using Knot = typename Animation::ValueCurve<N>::Knot;
    return {Knot{0, v}, Knot{0, v}, Knot{1, v}, Knot{1, v}};
}

std::vector<Animation::ValueCurve<1>::Knot> constant(double value)
{
    LinAl::Vector<double, 1> v;
    v[0] = value;
    return constant<1>(v);
}

struct MatrixCase {
    std::string name;
    Animation::CurveTarget target;
    int component;
    double value;
    Matrix expected;
};

TEST(Animation, OneComponentCurvesOnAMatrix)
{
    const Matrix diagonal = Matrix::scaling(Vector3(1, 2, 1));
    // A component that the curve does not drive keeps its neutral value: scale y = 2 leaves x and
    // z at 1. The angle is in radians.
    const std::vector<MatrixCase> cases = {
        {"scale y", Animation::SCALE, 1, 2, diagonal},
        {"position x", Animation::POSITION, 0, 2, Matrix::translation(Vector3(2, 0, 0))},
        {"angle about z", Animation::EULER, 2, pi / 2, Matrix::rotation(pi / 2, Vector3(0, 0, 1))},
    };
    for (const MatrixCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Animation::ValueCurve<1> curve(c.target, c.component, constant(c.value));
        Matrix m;
        curve.apply(0.5f, m);
        expect_near(m, c.expected);
    }
    // A one-value curve for a transform must name component 0, 1 or 2, and the constructor checks
    // it even with no knots.
    EXPECT_THROW(Animation::ValueCurve<1>(Animation::POSITION, -1, {}), std::invalid_argument);
    EXPECT_THROW(Animation::ValueCurve<1>(Animation::SCALE, 3, {}), std::invalid_argument);
}

TEST(Animation, ThreeAngleCurveEqualsOneCurvePerAngleFromZ)
{
    const LinAl::Vector<double, 3> angles(0.3, -0.7, 1.1);
    const Animation::ValueCurve<3> whole(Animation::EULER, -1, constant<3>(angles));
    // Turns do not commute, so the z angle must be applied first to match the curve of three.
    Matrix expected;
    for (int component = 2; component >= 0; --component)
        Animation::ValueCurve<1>(Animation::EULER, component,
                                 constant(angles[static_cast<unsigned>(component)]))
            .apply(0, expected);
    Matrix m;
    whole.apply(0, m);
    expect_near(m, expected);
}

TEST(Animation, UniformCurvesSetTheirSizeAndValues)
{
    // The nines show what is written: the curve of two values sets the size to 2 and the first two
    // values and leaves the other two alone.
    KeyFrame::AnimatedUniform value(4, 9, 9, 9, 9);
    Animation::ValueCurve<2>(Animation::UNIFORM, -1, constant<2>({1.5, -2})).apply(7, value);
    EXPECT_EQ(value.size, 2u);
    EXPECT_EQ(std::vector<float>(value.values, value.values + 4),
              (std::vector<float>{1.5f, -2, 9, 9}));

    // What no matrix takes.
    Matrix m;
    // A uniform's curve has no place in a matrix, and a position or scale curve has either one or
    // three values, not two or four. Building such curves succeeds; only applying them to a matrix
    // throws.
    const Animation::ValueCurve<1> uniform(Animation::UNIFORM, -1, {});
    const Animation::ValueCurve<2> two(Animation::POSITION, -1, {});
    const Animation::ValueCurve<4> four(Animation::SCALE, -1, {});
    for (const Animation::Curve *curve : {static_cast<const Animation::Curve *>(&uniform),
                                          static_cast<const Animation::Curve *>(&two),
                                          static_cast<const Animation::Curve *>(&four)}) {
        try {
            curve->apply(0, m);
            ADD_FAILURE() << "applied to a matrix";
        } catch (const invalid_operation &e) {
            EXPECT_STREQ(e.what(), "ValueCurve::apply");
        }
    }
    EXPECT_EQ(m, Matrix());
}

TEST(Animation, DurationIsTheTimeOfTheLastKeyframe)
{
    const KeyFrame keyframe;
    Animation animation;
    animation.add_keyframe(Time::zero, keyframe);
    EXPECT_EQ(animation.get_duration(), Time::zero);
    animation.add_keyframe(seconds(2), keyframe);
    // A control keyframe has no time of its own and leaves the duration at 2 s.
    animation.add_control_keyframe(keyframe);
    EXPECT_EQ(animation.get_duration(), seconds(2));
}

} // namespace
} // namespace Qor::GL
