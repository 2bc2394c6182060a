/*
 * Drives a Sequencer by hand, without files or graphics, and checks exactly which calls its
 * actions receive, in what order and with what numbers. Recorder turns each call into a line of a
 * Log that all recorders of a test share, so the order between actions is visible too. For the
 * table of timelines, run() adds the entries, seeks if asked, ticks once per frame and returns the
 * log for comparison. The remaining tests cover tempo, refused ranges, seeking, and the registries
 * for definitions and action types. All sequencers start at 120 beats per minute, where a beat
 * lasts 500000 time units.
 */
#include "demoscene/sequencer.h"

#include "core/key_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Qor::DemoScene {
namespace {

using Log = std::vector<std::string>;

// With %g six significant digits remain and trailing zeros go, so 3 becomes "3", 0.75 stays "0.75"
// and the largest float reads "3.40282e+38". The expected strings depend on this format.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Writes every call it receives to a shared log.
class Recorder : public Action {
public:
    // Only the address of the log is kept, so the log has to outlive the recorder.
    Recorder(std::string n, Log &l)
        : name(std::move(n))
        , log(&l)
    {}

    struct Loader : Action::Loader {
        using Action::Loader::Loader;
    };

    void validate() const override {}
    // The second number is a length, not the end beat: an entry from 1 to 3 logs start(1,2).
    void start(float start_beat, float duration) override
    {
        write("start(" + number(start_beat) + "," + number(duration) + ")");
    }
    void beat(int whole) override { write("beat(" + std::to_string(whole) + ")"); }
    // The delta is in beats and counts from the previous stop of the timeline; it is 0 at the stop
    // where a ranged entry starts.
    void tick(float b, float delta) override
    {
        write("tick(" + number(b) + "," + number(delta) + ")");
    }
    void end(float end_beat) override { write("end(" + number(end_beat) + ")"); }

private:
    void write(const std::string &call) { log->push_back(name + "." + call); }

    std::string name;
    Log *log;
};

struct Entry {
    std::string name;
    float start;
    float end;
    // Selects the add_action overload without a range; start and end are then ignored. Such an
    // action is told a duration of the largest float.
    bool always = false;
};

struct Timeline {
    const char *title;
    std::vector<Entry> entries;
    // As 0 stands for no seek, a seek to beat 0 cannot be expressed in this table.
    float seek_first;       // before the first tick; 0 for none
    // Each number is the step from the previous frame, not a position: 0, 0.75, 0.75 visits the
    // beats 0, 0.75 and 1.5.
    std::vector<float> frames; // in beats
    Log expected;
};

Log run(const Timeline &timeline)
{
    Log log;
    Sequencer seq(120);
    // The sequencer is handed references to the recorders, so each lives in its own allocation and
    // keeps its address while the vector grows.
    std::vector<std::unique_ptr<Recorder>> actions;
    for (const Entry &entry : timeline.entries) {
        actions.push_back(std::make_unique<Recorder>(entry.name, log));
        if (entry.always)
            seq.add_action(*actions.back());
        else
            seq.add_action(*actions.back(), entry.start, entry.end);
    }
    // The signal writes to the same log as the actions, which also checks its place among their
    // calls.
    seq.signal_finished.connect([&log] { log.push_back("finished"); });
    if (timeline.seek_first != 0)
        seq.seek(timeline.seek_first);
    for (float frame : timeline.frames) {
        log.push_back("-- " + number(frame));
        // Converts beats to time at 120 beats per minute: 0.75 beats become 375000 units. The
        // steps in the table are exact in binary, so the cast loses nothing.
        seq.tick(Time::TimeDelta(static_cast<std::int64_t>(frame * 500000)));
    }
    return log;
}

// A tick does not jump to its new position but stops at each start and end on the way. In "nested"
// the step from 0.75 to 1.5 first stops at 1, where A gets tick(1,0.25) and B starts, then both
// get tick(1.5,0.5). That is also why the first frame ticks A twice at 0: once at the stop, once
// at the frame's position. A whole beat is announced before the tick, and only the latest one:
// from 1.5 to the stop at 4 there is just beat(4). When entries abut, the old one ends before the
// new one starts.
const Timeline timelines[] = {
    {"nested; the inner entry is ticked and ended once",
     {{"A", 0, 3}, {"B", 1, 2}},
     0,
     {0, 0.75, 0.75, 0.75, 0.75, 0.75},
     {"-- 0",
      "A.start(0,3)", "A.beat(0)", "A.tick(0,0)",
      "A.tick(0,0)",
      "-- 0.75",
      "A.tick(0.75,0.75)",
      "-- 0.75",
      "A.beat(1)", "A.tick(1,0.25)", "B.start(1,1)", "B.beat(1)", "B.tick(1,0)",
      "A.tick(1.5,0.5)", "B.tick(1.5,0.5)",
      "-- 0.75",
      "A.beat(2)", "A.tick(2,0.5)", "B.beat(2)", "B.tick(2,0.5)", "B.end(2)",
      "A.tick(2.25,0.25)",
      "-- 0.75",
      "A.beat(3)", "A.tick(3,0.75)", "A.end(3)", "B.beat(3)",
      "finished",
      "-- 0.75"}},
    {"abutting",
     {{"A", 0, 1}, {"B", 1, 2}},
     0,
     {0, 1, 1, 1},
     {"-- 0",
      "A.start(0,1)", "A.beat(0)", "A.tick(0,0)",
      "A.tick(0,0)",
      "-- 1",
      "A.beat(1)", "A.tick(1,1)", "A.end(1)", "B.start(1,1)", "B.beat(1)", "B.tick(1,0)",
      "-- 1",
      "B.beat(2)", "B.tick(2,1)", "B.end(2)",
      "finished",
      "-- 1"}},
    {"an instant passed by one frame",
     {{"C", 1, 1}},
     0,
     {0, 2},
     {"-- 0",
      "-- 2",
      "C.start(1,0)", "C.beat(1)", "C.tick(1,0)", "C.end(1)",
      "finished",
      "finished"}},
    {"equal starts start in the order added; an ended entry behind a running one still hears "
     "the beats",
     {{"B", 1, 3}, {"A", 1, 2}},
     0,
     {0, 4},
     {"-- 0",
      "-- 4",
      "B.start(1,2)", "B.beat(1)", "B.tick(1,0)", "A.start(1,1)", "A.beat(1)", "A.tick(1,0)",
      "B.beat(2)", "B.tick(2,1)", "A.beat(2)", "A.tick(2,1)", "A.end(2)",
      "B.beat(3)", "B.tick(3,1)", "B.end(3)", "A.beat(3)",
      "finished",
      "finished"}},
    {"a seek before the start runs every stop up to it",
     {{"B", 2, 5}, {"A", 0, 1}},
     3,
     {0},
     {"-- 0",
      "A.start(0,1)", "A.beat(0)", "A.tick(0,0)",
      "A.beat(1)", "A.tick(1,1)", "A.end(1)",
      "B.start(2,3)", "B.beat(2)", "B.tick(2,0)",
      "B.beat(3)", "B.tick(3,1)",
      "B.tick(3,0)"}},
    {"always-running actions; skipped whole beats are not announced",
     {{"X", 0, 0, true}, {"A", 0, 4}},
     0,
     {0, 0.75, 0.75, 2.75},
     {"-- 0",
      "X.start(0,3.40282e+38)",
      "X.beat(0)", "X.tick(0,1)", "A.start(0,4)", "A.beat(0)", "A.tick(0,0)",
      "X.tick(0,0)", "A.tick(0,0)",
      "-- 0.75",
      "X.tick(0.75,0.75)", "A.tick(0.75,0.75)",
      "-- 0.75",
      "X.beat(1)", "X.tick(1.5,0.75)", "A.beat(1)", "A.tick(1.5,0.75)",
      "-- 2.75",
      "X.beat(4)", "X.tick(4,2.5)", "A.beat(4)", "A.tick(4,2.5)", "A.end(4)",
      "finished",
      "X.tick(4.25,0.25)",
      "finished"}},
    {"no entries", {}, 0, {0, 1}, {"-- 0", "finished", "-- 1"}},
};

void PrintTo(const Timeline &timeline, std::ostream *out)
{
    *out << timeline.title;
}

class TimelineTest : public testing::TestWithParam<Timeline> {};

TEST_P(TimelineTest, CallSequence)
{
    EXPECT_EQ(run(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sequencer, TimelineTest, testing::ValuesIn(timelines));

// Plays many short frames that do not line up with the entries, where the table above uses a few
// chosen ones.
TEST(SequencerTest, EndedInnerEntryIsLeftAlone)
{
    Log log;
    Recorder a("A", log), b("B", log);
    Sequencer seq(120);
    seq.add_action(a, 0, 8);
    seq.add_action(b, 2, 4);
    // The 39 steps of 0.3 beats reach about 11.7, well past the end of A at 8. No multiple of 0.3
    // equals 2, 4 or 8, so those beats are reached only through the stops within a frame.
    for (int frame = 0; frame < 40; ++frame)
        seq.tick(Time::TimeDelta(frame == 0 ? 0 : 150000)); // 0.3 beats
    EXPECT_EQ(log.front(), "A.start(0,8)");

    Log calls_of_b;
    for (const std::string &call : log) {
        if (call.starts_with("B."))
            calls_of_b.push_back(call);
    }
    Log head(calls_of_b.begin(), calls_of_b.begin() + 3);
    EXPECT_EQ(head, (Log{"B.start(2,2)", "B.beat(2)", "B.tick(2,0)"}));
    auto end = std::find(calls_of_b.begin(), calls_of_b.end(), "B.end(4)");
    // Must hold before the lines below look at the calls before and after this position.
    ASSERT_NE(end, calls_of_b.end());
    // Only the beat is compared, because the delta is what remains of summed 0.3 steps and carries
    // rounding.
    EXPECT_TRUE(end[-1].starts_with("B.tick(4,")) << end[-1];
    // After its end only the whole beats reach it, while A keeps it in the window.
    EXPECT_EQ(Log(end + 1, calls_of_b.end()),
              (Log{"B.beat(5)", "B.beat(6)", "B.beat(7)", "B.beat(8)"}));
}

TEST(SequencerTest, TempoAndTime)
{
    Sequencer seq(120);
    EXPECT_EQ(seq.get_beat_duration(), Time::TimeDelta(500000));
    seq.tick(Time::zero);
    seq.tick(Time::TimeDelta(500000));
    EXPECT_EQ(seq.get_current_beat(), 0); // finished at once: nothing ranged
    seq.set_beats_per_minute(90);
    // One minute is 60000000 units; divided by 90 that is 666666.67, and the fraction is dropped.
    EXPECT_EQ(seq.get_beat_duration(), Time::TimeDelta(666666));

    Log log;
    Recorder a("A", log);
    Sequencer running(120);
    running.add_action(a, 0, 10);
    running.tick(Time::zero);
    running.tick(Time::TimeDelta(500000));
    EXPECT_EQ(running.get_current_beat(), 1.0f);
    // A clock that steps back holds the timeline still.
    running.tick(Time::TimeDelta(-500000));
    EXPECT_EQ(running.get_current_beat(), 1.0f);

    float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, NaN and infinite tempos have no usable beat length. The last value is
    // positive and finite, but its beat would last 6e37 units, more than a 64-bit count can hold.
    for (float bpm : {0.0f, -60.0f, nan, std::numeric_limits<float>::infinity(), 1e-30f}) {
        SCOPED_TRACE(bpm);
        EXPECT_THROW(seq.set_beats_per_minute(bpm), std::invalid_argument);
    }
    // A refused tempo leaves the previous one in force.
    EXPECT_EQ(seq.get_beat_duration(), Time::TimeDelta(666666));
}

TEST(SequencerTest, AddActionErrors)
{
    Log log;
    Recorder a("A", log);
    Sequencer seq(120);
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Range {
        float start, end;
    };
    float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own cases because each ordered comparison with it is false, so a check for end
    // < start alone would let it pass. An infinite end is refused since such an entry could not
    // finish.
    for (Range range : {Range{-1, 2}, Range{3, 2}, Range{nan, 1}, Range{0, nan}, Range{0, inf},
                        Range{inf, inf}}) {
        SCOPED_TRACE(std::to_string(range.start) + " " + std::to_string(range.end));
        try {
            seq.add_action(a, range.start, range.end);
            FAIL() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Sequencer::add_action");
        }
    }
    seq.add_action(a, 0, 0); // an instant at the very start is fine
    seq.tick(Time::zero);
    // Only the instant shows up, so none of the refused ranges left an entry behind.
    EXPECT_EQ(log, (Log{"A.start(0,0)", "A.beat(0)", "A.tick(0,0)", "A.end(0)"}));

    // Once running, insertions would shift the window.
    EXPECT_THROW(seq.add_action(a, 5, 6), std::logic_error);
    EXPECT_THROW(seq.add_action(a), std::logic_error);
}

TEST(SequencerTest, Seek)
{
    Log log;
    Recorder a("A", log);
    Sequencer seq(120);
    seq.add_action(a, 0, 10);
    // Before the first tick a seek only moves the position; the actions hear of it when the first
    // tick runs the stops up to there.
    seq.seek(2);
    EXPECT_THROW(seq.seek(1), std::logic_error);
    EXPECT_THROW(seq.seek(std::numeric_limits<float>::quiet_NaN()), std::logic_error);
    EXPECT_THROW(seq.seek(std::numeric_limits<float>::infinity()), std::logic_error);
    // The refused seeks, backwards, to NaN and to infinity, have not moved the position.
    EXPECT_EQ(seq.get_current_beat(), 2);
    EXPECT_TRUE(log.empty());

    // This tick catches up to beat 2, and its calls are cleared so that only those of the next
    // seek remain.
    seq.tick(Time::zero);
    log.clear();
    seq.seek(4.5);
    // On a running timeline a seek calls the actions at once. The delta is 4.5 - 2 = 2.5, and the
    // skipped beat 3 is not announced.
    EXPECT_EQ(log, (Log{"A.beat(4)", "A.tick(4.5,2.5)"}));
    try {
        seq.seek(4);
        FAIL() << "sought backwards";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Sequencer::seek");
    }
    EXPECT_EQ(seq.get_current_beat(), 4.5);
}

TEST(SequencerTest, Definitions)
{
    Log log;
    Recorder a("A", log), b("B", log);
    Sequencer seq(120);
    seq.define_action("fade", a);
    // Defining a name again replaces the action without an error. Refusing duplicates is left to
    // the loader of sequence files, which reports a key_error.
    seq.define_action("fade", b);
    // Compares addresses: the sequencer returns the very object that was defined, not a copy.
    EXPECT_EQ(&seq.get_action("fade"), &b);
    EXPECT_THROW(seq.get_action("zoom"), key_error);
}

// Gives the registry a type to hold; the test registers it but does not put it on a timeline.
struct Idle : Action {
    struct Loader : Action::Loader {
        using Action::Loader::Loader;
    };
    void validate() const override {}
    void start(float, float) override {}
};

TEST(SequencerTest, ActionTypes)
{
    Sequencer seq(120);
    seq.get_action_types().register_type<Idle>("idle");
    try {
        // Unlike a definition, an action type cannot be registered again under a taken name. The
        // second call sees the first, so get_action_types() hands out the sequencer's own
        // registry.
        seq.get_action_types().register_type<Idle>("idle");
        FAIL() << "registered twice";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"idle\"");
    }
}

} // namespace
} // namespace Qor::DemoScene
