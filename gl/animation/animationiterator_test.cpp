// Animation::Iterator: playback position, values and events.

#include "gl/animation/animation.h"

#include "gl/animation/animationeventobserver.h"
#include "gl/animation/armature.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/matrix.h"
#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using LinAl::Vector3;
using testing::StrEq;
using testing::ThrowsMessage;
using Time::TimeDelta;

// Added to a time above zero, this step leaves the 64-bit range, so the iterator can't simply add
// and then wrap or stop.
constexpr std::int64_t max_time = std::numeric_limits<std::int64_t>::max();

TimeDelta us(std::int64_t microseconds)
{
    return TimeDelta(microseconds);
}

TimeDelta seconds(double s)
{
    // The cast cuts off fractions of a microsecond toward zero.
    return TimeDelta(static_cast<std::int64_t>(s * 1e6));
}

// The keyframe is allocated with new because add_keyframe_owned takes it over; the tests never
// delete it themselves.
KeyFrame *at_x(float x)
{
    auto *keyframe = new KeyFrame;
    Transform t;
    t.set_position(Vector3(x, 0, 0));
    keyframe->set_transform(t);
    return keyframe;
}

// Over the duration the x position equals the time in seconds, so the matrix shows the time.
void add_ramp(Animation &animation, TimeDelta duration)
{
    // With no control keyframes between them the two keyframes are joined by a straight line,
    // which makes x proportional to the time.
    animation.add_keyframe_owned(Time::zero, at_x(0));
    animation.add_keyframe_owned(duration, at_x(static_cast<float>(duration / Time::sec)));
}

// The steps are applied one after the other; time and end are what the iterator must report after
// the last one.
struct StepCase {
    std::string name;
    bool looping;
    std::vector<TimeDelta> steps;
    TimeDelta time;
    bool end;
};

TEST(AnimationIterator, StepsWrapAroundOrStopAtTheEnd)
{
    // A looping time is reduced by whole passes: 1.5 + 1 gives 2.5 and leaves 0.5, and exactly 2
    // leaves 0, not the end. Without looping the time stops at the duration and is_end() becomes
    // true. A negative time isn't wrapped into the pass, not even when looping.
    const std::vector<StepCase> cases = {
        {"looping past the end", true, {seconds(1.5), seconds(1)}, seconds(0.5), false},
        {"looping over several passes", true, {seconds(5)}, seconds(1), false},
        {"looping exactly one pass", true, {seconds(2)}, Time::zero, false},
        {"stopping at the end", false, {seconds(1.5), seconds(1)}, seconds(2), true},
        {"steps after the end", false, {seconds(3), seconds(1)}, seconds(2), true},
        {"a negative step", true, {seconds(-0.5)}, seconds(-0.5), false},
        // The remainder of 500000 + 2^63 - 1 by 2000000, as the sum leaves the 64-bit range.
        {"looping beyond the time range", true, {seconds(0.5), us(max_time)}, us(1275807),
         false},
        {"stopping beyond the time range", false, {seconds(1), us(max_time)}, seconds(2), true},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.name);
        Animation animation;
        add_ramp(animation, seconds(2));
        animation.set_looping(c.looping);
        Animation::Iterator iterator(animation);
        for (const TimeDelta &step : c.steps)
            iterator += step;
        EXPECT_EQ(iterator.get_time(), c.time);
        EXPECT_EQ(iterator.is_end(), c.end);
        // Element 12 is the x translation, as the matrix is stored by columns. For the negative
        // step x has to be -0.5, so the curve is continued before its first keyframe.
        EXPECT_NEAR(iterator.get_matrix()[12], c.time / Time::sec, 1e-6);
    }
}

TEST(AnimationIterator, WithoutADurationTheTimeStays)
{
    Animation animation;
    // A single keyframe at zero gives a duration of zero. Steps in either direction then leave the
    // time alone, and the iterator never reports its end, so such an animation doesn't finish by
    // itself.
    animation.add_keyframe_owned(Time::zero, at_x(3));
    Animation::Iterator iterator(animation);
    iterator += seconds(1);
    iterator += seconds(-2);
    EXPECT_EQ(iterator.get_time(), Time::zero);
    EXPECT_FALSE(iterator.is_end());
    EXPECT_FLOAT_EQ(iterator.get_matrix()[12], 3);

    // With no keyframes at all the iterator still works and yields the identity matrix.
    Animation empty;
    Animation::Iterator none(empty);
    none += seconds(1);
    EXPECT_EQ(none.get_time(), Time::zero);
    Testing::expect_near(none.get_matrix(), Matrix());
}

TEST(AnimationIterator, MatrixTranslatesRotatesZYXThenScales)
{
    // The three components differ from each other in every vector, so a swapped axis or a
    // different order of the factors changes the matrix.
    const Vector3 position(1, 2, 3);
    const Vector3 angles(0.1f, 0.2f, 0.3f);
    const Vector3 scale(2, 3, 4);
    KeyFrame keyframe;
    Transform t;
    t.set_position(position);
    t.set_euler(angles);
    t.set_scale(scale);
    keyframe.set_transform(t);
    Animation animation;
    // The same keyframe at both ends holds the values constant, so the matrix at half a second can
    // be compared with one built directly from them.
    animation.add_keyframe(Time::zero, keyframe);
    animation.add_keyframe(seconds(1), keyframe);
    Animation::Iterator iterator(animation);
    iterator += seconds(0.5);

    // The factors are multiplied from the left in the order translation, Z, Y, X, scale. Applied
    // to a point, the scale therefore acts first and the translation last.
    Matrix expected = Matrix::translation(position);
    expected *= Matrix::rotation(angles.z(), Vector3(0, 0, 1));
    expected *= Matrix::rotation(angles.y(), Vector3(0, 1, 0));
    expected *= Matrix::rotation(angles.x(), Vector3(1, 0, 0));
    expected *= Matrix::scaling(scale);
    Testing::expect_near(iterator.get_matrix(), expected);
}

TEST(AnimationIterator, UniformsAtTheCurrentTime)
{
    KeyFrame first;
    first.set_uniform("u", KeyFrame::AnimatedUniform(2, 0, 0));
    KeyFrame last;
    last.set_uniform("u", KeyFrame::AnimatedUniform(2, 2, 4));
    Animation animation;
    animation.add_keyframe(Time::zero, first);
    animation.add_keyframe(seconds(2), last);
    Animation::Iterator iterator(animation);
    iterator += seconds(0.5);

    // Half a second is a quarter of the two seconds, so the values going from 0 to 2 and from 0 to
    // 4 have reached 0.5 and 1. These keyframes set no transform, and the matrix has to stay the
    // identity.
    const KeyFrame::AnimatedUniform u = iterator.get_uniform(0);
    EXPECT_EQ(u.size, 2u);
    EXPECT_FLOAT_EQ(u.values[0], 0.5f);
    EXPECT_FLOAT_EQ(u.values[1], 1.0f);
    Testing::expect_near(iterator.get_matrix(), Matrix());
    EXPECT_THAT([&] { iterator.get_uniform(1); },
                ThrowsMessage<std::out_of_range>(StrEq("Animation::Iterator::get_uniform")));

    // A control keyframe brings its uniform before the curves are rebuilt for it.
    KeyFrame control;
    // The new uniform gets index 1, which was out of range just before: the iterator looks at the
    // animation as it is now, not as it was when the iterator was made. Until the curves are
    // rebuilt the size is known, but the value reads 0 instead of 1.
    control.set_uniform("v", KeyFrame::AnimatedUniform(3, 1, 1, 1));
    animation.add_control_keyframe(control);
    const KeyFrame::AnimatedUniform v = iterator.get_uniform(1);
    EXPECT_EQ(v.size, 3u);
    EXPECT_EQ(v.values[0], 0.0f);
}

TEST(AnimationIterator, PoseMatricesAreNotPlayed)
{
    Armature armature;
    // The highest link index is 3, so 4 is the first one out of range.
    Testing::load_text(Armature::Loader(armature), "link \"root\" {}; link \"tip\" { index 3; };");
    Animation plain;
    add_ramp(plain, seconds(1));
    Animation posed;
    posed.set_armature(armature);
    add_ramp(posed, seconds(1));

    const Animation::Iterator without(plain);
    const Animation::Iterator with(posed);
    const char *const operation = "Animation::Iterator::get_pose_matrix";
    // The three errors show the order of the checks: first that there is an armature, then the
    // index, and only then the pose itself. std::out_of_range is also a std::logic_error, so for
    // the last two the message tells them apart.
    EXPECT_THAT([&] { without.get_pose_matrix(0); },
                ThrowsMessage<invalid_operation>(StrEq(operation)));
    EXPECT_THAT([&] { with.get_pose_matrix(4); },
                ThrowsMessage<std::out_of_range>(StrEq(operation)));
    EXPECT_THAT([&] { with.get_pose_matrix(3); },
                ThrowsMessage<std::logic_error>(StrEq("pose animations are currently unimplemented")));
}

// What was delivered, with the number of the step after which it was.
class EventLog : public AnimationEventObserver {
public:
    void animation_event(Placeable *placeable, const std::string &name,
                         const Variant &value) override
    {
        // The iterator is used here without a player, so there is no placeable to pass on.
        EXPECT_EQ(placeable, nullptr);
        deliveries.push_back(name + "@" + std::to_string(step));
        // Events added without a value also arrive here, and only those that hold an int are
        // recorded.
        if (value.check_type<int>())
            values.push_back(value.value<int>());
    }

    // The test sets this before each dispatch; the observer doesn't count by itself.
    unsigned step = 0;
    std::vector<std::string> deliveries;
    std::vector<int> values;
};

TEST(AnimationIterator, EventsAreDueInListOrderOnceTheirTimeHasCome)
{
    Animation animation;
    add_ramp(animation, seconds(2));
    animation.add_event(Time::zero, "start", 7);
    animation.add_event(seconds(1), "middle");
    // Its time is reached in step 1, but the event before it in the list is due only at one
    // second. It has to wait for that one, so both arrive in step 2.
    animation.add_event(seconds(0.2), "listed late");
    animation.add_event(seconds(3), "after the end");
    Animation::Iterator iterator(animation);
    EventLog log;
    // The end is reached in step 4. Steps 5 and 6 show that nothing is delivered again and that
    // the event at three seconds never comes due.
    for (log.step = 1; log.step <= 6; ++log.step) {
        iterator += seconds(0.5);
        iterator.dispatch_events(log);
    }
    EXPECT_EQ(log.deliveries, (std::vector<std::string>{"start@1", "middle@2",
                                                        "listed late@2"}));
    EXPECT_EQ(log.values, std::vector<int>{7});

    Animation open;
    add_ramp(open, seconds(2));
    open.add_event(seconds(1), "a");
    Animation::Iterator playing(open);
    EventLog later;
    later.step = 1;
    playing += seconds(1.5);
    // The event is added when the iterator has already moved past its time but hasn't dispatched
    // yet, and it must still be delivered.
    open.add_event(seconds(1.2), "b");
    playing.dispatch_events(later);
    EXPECT_EQ(later.deliveries, (std::vector<std::string>{"a@1", "b@1"}));
}

// Times are in microseconds. The events are listed by ascending time, so the list order doesn't
// hold any of them back.
struct LoopCase {
    std::int64_t duration;
    std::int64_t step;
    std::vector<std::int64_t> events;
};

// Each event once, at the first step that reaches its time in the first pass, also when the
// step wraps around past it.
TEST(AnimationIterator, LoopingDeliversEachEventOnceInItsFirstPass)
{
    const std::vector<LoopCase> cases = {
        {2000000, 300000, {0, 500000, 1900000, 2000000}},
        {2000000, 700000, {0, 500000, 1900000, 2000000}},
        {2000000, 1950000, {0, 500000, 1900000, 2000000}},
        {2000000, 2000000, {0, 500000, 1900000, 2000000}},
        {2000000, 5000000, {0, 500000, 1900000, 2000000}},
        {10, 1, {0, 1, 9, 10}},
    };
    for (const LoopCase &c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        Animation animation;
        add_ramp(animation, us(c.duration));
        animation.set_looping(true);
        std::vector<std::string> expected;
        for (std::int64_t time : c.events) {
            const std::string name = std::to_string(time);
            animation.add_event(us(time), name);
            // This is time / step rounded up, and at least 1 because nothing is dispatched before
            // the first step. For 500000 with steps of 300000 it is 799999 / 300000 = 2, and for
            // time 0 the result 0 is raised to 1.
            const std::int64_t first_step = std::max<std::int64_t>(1, (time + c.step - 1) / c.step);
            expected.push_back(name + "@" + std::to_string(first_step));
        }
        Animation::Iterator iterator(animation);
        EventLog log;
        // Enough steps for three passes and some more, so an event repeated in a later pass would
        // show up in the log.
        const auto steps = static_cast<unsigned>(3 * c.duration / c.step + 3);
        for (log.step = 1; log.step <= steps; ++log.step) {
            iterator += us(c.step);
            iterator.dispatch_events(log);
        }
        EXPECT_EQ(log.deliveries, expected);
    }
}

} // namespace
} // namespace Qor::GL
