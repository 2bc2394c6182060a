/*
 * Feeds a stepper lists of tick beats and compares the steps it takes with expected beats,
 * iterations and lines. The run() helper steps for as long as a step is due, so one late tick can
 * take several steps, each noted with its scheduled beat rather than the tick's. The walk's
 * position and schedule lie in the stepper while durations come from the content, so one content
 * can serve several steppers in turn.
 */
#include "show/codestepper.h"

#include "show/testitems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace Qor::Show {
namespace {

using Testing::TestContent;
using Walk = CodeContent::Walk;

struct TimedStep {
    float beat;
    unsigned iteration;
    unsigned line;
};

// Lets testing::PrintToString show the steps in the form "8.9: 1/11" when the counts differ.
std::ostream &operator<<(std::ostream &out, const TimedStep &step)
{
    return out << step.beat << ": " << step.iteration << "/" << step.line;
}

// Like the stage's step action: every tick takes the steps due at its beat.
std::vector<TimedStep> run(CodeStepper &stepper, const std::vector<float> &ticks)
{
    std::vector<TimedStep> steps;
    // The inner loop ends because schedule_next() raises the next beat at each step, so it passes
    // the tick's beat in the end.
    for (const float beat : ticks)
        while (stepper.is_due(beat))
            stepper.step([&](unsigned iteration, unsigned line, float step_beat) {
                steps.push_back({step_beat, iteration, line});
            });
    return steps;
}

// The preamble steps last two beats.
class SlowPreamble : public TestContent {
public:
    using TestContent::TestContent;

    float step_duration(unsigned iteration, unsigned line) const override
    {
        if (line > 0 && line < walk.loop_start)
            return 2.0f;
        return TestContent::step_duration(iteration, line);
    }
};

class Stepping : public testing::Test {
protected:
    Stepping() { items.add_text("test.code", ""); }

    Testing::Items items;
};

TEST_F(Stepping, StepsFallOnTheGridOfStepIntervals)
{
    Walk lissajous;
    lissajous.preamble_end = 3;
    lissajous.loop_length = 4;
    lissajous.iterations = 210;
    // One beat divided by this is about 0.905, or 27.15 intervals of 1/30. That rounds to 27,
    // which is why the steps of iteration 1 are 0.9 beats apart.
    lissajous.speedup = 1.104955f;
    Walk hello;
    hello.preamble_end = 5;
    hello.loop_length = 3;
    hello.speedup = 1.1f;
    Walk pages;
    pages.loop_length = 4;
    // No duration at all: the first step falls on the starting beat itself and the others follow
    // at the least distance, one interval.
    pages.base_duration = 0;

    TestContent lissajous_content(items, "test.code", lissajous);
    SlowPreamble hello_content(items, "test.code", hello);
    TestContent pages_content(items, "test.code", pages);
    struct Case {
        const char *name;
        CodeContent &content;
        std::vector<TimedStep> expected;
        // After the last expected step, before the next one.
        float until;
    };
    const Case cases[] = {
        {"lissajous",
         lissajous_content,
         {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 10}, {5, 0, 11}, {6, 0, 12}, {7, 0, 13},
          {8, 1, 10}, {8.9f, 1, 11}, {9.8f, 1, 12}, {10.7f, 1, 13}, {11.6f, 2, 10}},
         12},
        {"hello",
         hello_content,
         {{1, 0, 1}, {3, 0, 2}, {5, 0, 3}, {7, 0, 4}, {9, 0, 5}, {11, 0, 10}, {12, 0, 11},
          {13, 0, 12}, {14, 1, 10}, {14.9f, 1, 11}},
         15},
        {"pages",
         pages_content,
         {{0, 0, 10}, {1 / 30.0f, 0, 11}, {2 / 30.0f, 0, 12}, {3 / 30.0f, 0, 13},
          {4 / 30.0f, 1, 10}},
         0.15f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of 1/60 beat, and one frame after a stall, take the same steps.
        std::vector<float> frames;
        for (int i = 0; i / 60.0f <= c.until; ++i)
            frames.push_back(i / 60.0f);
        for (const std::vector<float> &ticks : {frames, std::vector<float>{c.until}}) {
            CodeStepper stepper;
            stepper.set_content(&c.content);
            stepper.start(0);
            const std::vector<TimedStep> steps = run(stepper, ticks);
            // Has to stop here on a difference, or the loop below could read past the expected
            // steps.
            ASSERT_EQ(steps.size(), c.expected.size()) << testing::PrintToString(steps);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                // Adding up intervals in float drifts a little from the exact beat.
                EXPECT_NEAR(steps[i].beat, c.expected[i].beat, 1e-4) << i;
                EXPECT_EQ(steps[i].iteration, c.expected[i].iteration) << i;
                EXPECT_EQ(steps[i].line, c.expected[i].line) << i;
            }
        }
    }
}

TEST_F(Stepping, DurationsRoundToWholeIntervalsAndAtLeastOne)
{
    struct Case {
        float duration;
        float rounded;
    };
    // In intervals of 0.25: 0, 0.4, a half, 1.5, 2.6 and 4 intervals.
    const Case cases[] = {{0, 0.25f},     {0.1f, 0.25f}, {0.125f, 0.25f},
                          {0.375f, 0.5f}, {0.65f, 0.75f}, {1, 1}};
    // std::round takes halves away from zero: 0.375 is 1.5 intervals and becomes 2, so 0.5 beats.
    // 0.1 is 0.4 intervals, rounds to 0 and is raised to one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        Walk walk;
        walk.base_duration = c.duration;
        walk.speedup = 1;
        TestContent content(items, "test.code", walk);
        CodeStepper stepper;
        stepper.set_interval(0.25f);
        stepper.set_content(&content);
        stepper.start(2);
        // The first step comes after the unrounded duration.
        EXPECT_EQ(stepper.get_next_step(), 2 + c.duration);
        // A step is due on its very beat, not only after it.
        ASSERT_EQ(run(stepper, {2 + c.duration}).size(), 1u);
        EXPECT_FLOAT_EQ(stepper.get_next_step(), 2 + c.duration + c.rounded);
    }
}

TEST_F(Stepping, ANewContentStartsFromLineZeroOnTheSameSchedule)
{
    TestContent first(items, "test.code");
    TestContent second(items, "test.code");
    CodeStepper stepper;
    // Beat 100 is past the initial next step of 0, so only the missing content keeps this false.
    EXPECT_FALSE(stepper.is_due(100));
    stepper.start(0);
    stepper.step([](unsigned, unsigned, float) { ADD_FAILURE() << "stepped without content"; });

    stepper.set_content(&first);
    stepper.start(0);
    // Takes the steps at beats 1 and 2, which leaves the next one due at 3.
    run(stepper, {2.5f});
    EXPECT_EQ(stepper.get_iteration(), 0u);
    EXPECT_EQ(stepper.get_line(), 11u);
    const float next = stepper.get_next_step();
    stepper.set_content(&second);
    EXPECT_EQ(stepper.get_line(), 0u);
    EXPECT_EQ(stepper.get_next_step(), next);

    stepper.set_content(nullptr);
    EXPECT_FALSE(stepper.is_due(100));
}

TEST_F(Stepping, IntervalsMustBePositiveAndFinite)
{
    CodeStepper stepper;
    EXPECT_EQ(stepper.get_interval(), 0.033333335f);
    // NaN fails the test for being positive, as its comparisons are false; infinity passes that
    // one and needs the finiteness test.
    for (const float bad : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
        try {
            stepper.set_interval(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "CodeStepper::set_interval");
        }
    }
    // The interval is assigned only after the check, so a refused value leaves the old one.
    EXPECT_EQ(stepper.get_interval(), 0.033333335f);
}

// Where an interval is below the beat's precision, steps still move on.
TEST_F(Stepping, StepsMoveOnFarIntoTheShow)
{
    Walk fastest;
    fastest.base_duration = 0;
    TestContent content(items, "test.code", fastest);
    CodeStepper stepper;
    stepper.set_content(&content);
    // Between 2^23 and 2^24 neighbouring floats are 1 apart, so adding 1/30 to 1e7 changes
    // nothing. The stepper then takes the next float instead: beats 1e7, 1e7 + 1 and so on up to
    // 1e7 + 4.
    stepper.start(1e7f);
    const std::vector<TimedStep> steps = run(stepper, {1e7f + 4});
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i].beat, steps[i - 1].beat);
}

} // namespace
} // namespace Qor::Show
