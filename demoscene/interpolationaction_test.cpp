/*
 * Checks the progress that InterpolationAction reports and the colours that ColorFadeAction
 * derives from it. Recording logs the arguments of each interpolate call, and Fade keeps its
 * colour in a member, so both can be driven by hand through start, tick and end. The beats and
 * durations give fractions that float holds exactly, which is why results are compared without a
 * tolerance.
 */
#include "demoscene/colorfadeaction.h"
#include "demoscene/interpolationaction.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Qor::DemoScene {
namespace {

using Calls = std::vector<std::pair<float, float>>;

class Recording : public InterpolationAction {
public:
    using InterpolationAction::InterpolationAction;

    void validate() const override {}
    void interpolate(float t, float change) override { calls.emplace_back(t, change); }

    Calls calls;
};

TEST(InterpolationActionTest, Smoothing)
{
    EXPECT_EQ(InterpolationAction::smooth(0), 0);
    EXPECT_EQ(InterpolationAction::smooth(0.25f), 0.15625f);
    EXPECT_EQ(InterpolationAction::smooth(0.5f), 0.5f);
    EXPECT_EQ(InterpolationAction::smooth(1), 1);
}

// At the start beat the plain formula would compute 0 / 0, so the tick has to report the whole way
// at once, in either mode.
TEST(InterpolationActionTest, Instant)
{
    for (int mode : {InterpolationAction::LINEAR, InterpolationAction::SMOOTH}) {
        Recording action(mode);
        action.start(3, 0);
        action.tick(3, 0);
        action.end(3);
        EXPECT_EQ(action.calls, (Calls{{0, 0}, {1, 1}, {1, 0}}));
    }
}

TEST(InterpolationActionTest, Ticks)
{
    Recording linear(InterpolationAction::LINEAR);
    linear.start(1, 4);
    // Progress counts from the start beat: (2 - 1) / 4 = 0.25, then (4 - 1) / 4 = 0.75 with a step
    // of 2 / 4.
    linear.tick(2, 1);
    linear.tick(4, 2);
    linear.end(5);
    EXPECT_EQ(linear.calls, (Calls{{0, 0}, {0.25f, 0.25f}, {0.75f, 0.5f}, {1, 0}}));

    Recording smooth(InterpolationAction::SMOOTH);
    smooth.start(0, 4);
    smooth.tick(1, 1);
    // Here the step is smooth(0.5) - smooth(0.25) = 0.5 - 0.15625 = 0.34375, although the beats
    // advance evenly.
    smooth.tick(2, 1);
    EXPECT_EQ(smooth.calls, (Calls{{0, 0}, {0.15625f, 0.15625f}, {0.5f, 0.34375f}}));

    // Started again, it interpolates over the new range.
    smooth.calls.clear();
    smooth.start(10, 2);
    smooth.tick(11, 1);
    EXPECT_EQ(smooth.calls, (Calls{{0, 0}, {0.5f, 0.5f}}));
}

using GL::Color;

class Fade : public ColorFadeAction {
public:
    // The base gets the target alone; the starting colour is what get_color returns when the fade
    // starts.
    Fade(const Color &from, const Color &to)
        : ColorFadeAction(to)
        , color(from)
    {}

    void validate() const override {}
    Color get_color() const override { return color; }
    void set_color(const Color &c) override { color = c; }

    Color color;
};

void expect_color(const Color &actual, const Color &expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

struct FadeCase {
    const char *title;
    Color from, to;
    // The colour right after start, which can differ from the one before it.
    Color at_start, halfway, at_end;
};

// A fully transparent end has no visible colour, so the fade takes red, green and blue from the
// other end and moves alpha alone; if both are transparent, the target's colour wins.
const FadeCase fades[] = {
    {"opaque to opaque", {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1},
     {0, 0, 0, 1}},
    {"in from transparent black takes the target's colour", {0, 0, 0, 0}, {1, 0, 0, 1},
     {1, 0, 0, 0}, {1, 0, 0, 0.5f}, {1, 0, 0, 1}},
    {"out to transparency keeps the colour", {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
     {0, 0, 1, 0.5f}, {0, 0, 1, 0}},
    {"transparent to transparent", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0},
     {0, 1, 0, 0}},
};

TEST(ColorFadeActionTest, Fades)
{
    for (const FadeCase &c : fades) {
        SCOPED_TRACE(c.title);
        Fade fade(c.from, c.to);
        fade.start(4, 4);
        expect_color(fade.color, c.at_start);
        // (6 - 4) / 4 is half the fade.
        fade.tick(6, 2);
        expect_color(fade.color, c.halfway);
        fade.end(8);
        expect_color(fade.color, c.at_end);
    }
}

TEST(ColorFadeActionTest, StartsFromTheCurrentColour)
{
    Fade fade({0, 0, 0, 0}, {0, 0, 0, 1});
    fade.start(0, 2);
    fade.end(2);
    // Changed from outside between two runs: the second start must read this colour, not reuse the
    // first run's. Halfway to opaque black, green is then 0.5 and alpha (0.5 + 1) / 2 = 0.75.
    fade.color = {0, 1, 0, 0.5f};
    fade.start(4, 2);
    expect_color(fade.color, {0, 1, 0, 0.5f});
    fade.tick(5, 1);
    expect_color(fade.color, {0, 0.5f, 0, 0.75f});
}

} // namespace
} // namespace Qor::DemoScene
