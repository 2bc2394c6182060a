/*
 * Plays actions along a timeline counted in beats, and reads that timeline from data files.
 * Loaders turn statements into entries of an action, a start and an end, which are only gathered
 * until the start sorts them and closes the lists. From then on ticks and seeks go through one
 * update step, which breaks an advance at the starts and ends it passes, notifies the
 * always-running actions, then the window of started entries, and retires those that have ended.
 */
#include "demoscene/sequencer.h"

#include "core/getitem.h"
#include "core/key_error.h"
#include "demoscene/animate.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/stage.h"
#include "linal/vector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::DemoScene {

namespace {

// The greatest finite float: no finite target lies beyond it, so the loop in update stops when no
// start or end is left.
constexpr float no_stop = std::numeric_limits<float>::max();

// floor(beat), held within the range of int.
int whole_beat(float beat)
{
    float whole = std::floor(beat);
    // The largest int has no exact float, so the test is against 2^31, the first float out of
    // range; converting that would be undefined. The smallest int is exact and may reach the cast.
    if (whole >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (whole < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

// A beat of a sequence file, after its base is added.
float finite_beat(float beat, const char *operation)
{
    if (!LinAl::is_finite(beat))
        throw std::invalid_argument(operation);
    return beat;
}

} // namespace

Sequencer::ActionDefLoader::ActionDefLoader(Sequencer &s, Demo &d)
    : sequencer(&s)
    , demo(&d)
{
    s.action_types.add_all(*this);
}

Sequencer::SegmentLoader::SegmentLoader(Sequencer &s, Demo &d, std::vector<ActionInfo> *target,
                                        float start_beat, float end_beat)
    : ActionDefLoader(s, d)
    , start(start_beat)
    , end(end_beat)
    , repeat_target(target)
{
    add("apply", &SegmentLoader::apply);
}

void Sequencer::SegmentLoader::action_loaded()
{
    // A segment takes any number of actions, so none stays pending.
    insert(sequencer->adopt(pending));
}

void Sequencer::SegmentLoader::apply(const std::string &name)
{
    // Segments that apply the same name share one action object.
    insert(sequencer->get_action(name));
}

void Sequencer::SegmentLoader::insert(Action &action)
{
    // Entries of a repeat body are stored without a range check, as their beats are still
    // relative; add_action checks each copy once its offset is added. A start of -1 in a repeat
    // from beat 8 is thus accepted, as beat 7.
    if (repeat_target)
        repeat_target->push_back(ActionInfo{&action, start, end});
    else
        sequencer->add_action(action, start, end);
}

Sequencer::Loader::Loader(Sequencer &s, Demo &d)
    : DataFile::ObjectLoader<Sequencer>(s)
    , demo(&d)
{
    add("base", &Loader::base);
    add("define_action", &Loader::define_action);
    add("instant", &Loader::instant);
    add("repeat", &Loader::repeat);
    add("segment", &Loader::segment);
}

void Sequencer::Loader::base(float offset)
{
    // Bases add up: beat 1 in base 4 in base 16 is beat 21. Passing in_repeat on keeps a base
    // within a repeat body collecting into repeat_entries.
    load_block(finite_beat(offset + base_beat, "Sequencer::Loader::base"), in_repeat);
}

void Sequencer::Loader::define_action(const std::string &name)
{
    // A name already taken is refused before its block is loaded, whereas the sequencer's own
    // define_action replaces it.
    if (obj->action_defs.count(name))
        throw key_error(name);
    ActionDefLoader loader(*obj, *demo);
    load_sub(loader);
    if (!loader.pending)
        throw std::runtime_error("No action in definition");
    obj->define_action(name, obj->adopt(loader.pending));
}

void Sequencer::Loader::instant(float beat)
{
    load_segment(beat, beat, "Sequencer::Loader::instant");
}

void Sequencer::Loader::repeat(float start, float period, unsigned count)
{
    if (in_repeat)
        throw std::logic_error("Nested repeats not allowed");
    const char *const operation = "Sequencer::Loader::repeat";
    const float first = finite_beat(base_beat + start, operation);
    finite_beat(period, operation);
    repeat_entries.clear();
    load_block(0, true);

    if (repeat_entries.empty())
        return;
    // Dividing avoids the overflow that count times size could have. A body of 3 entries allows a
    // count of up to 65536 / 3 = 21845.
    if (count > max_repeat_entries / repeat_entries.size())
        throw std::runtime_error("Repeat count too large");
    for (unsigned i = 0; i < count; ++i) {
        // With base 16, "repeat 8 4 3" around a segment from 1 to 2 has offsets 24, 28 and 32,
        // giving entries 25 to 26, 29 to 30 and 33 to 34.
        float offset = static_cast<float>(i) * period + first;
        for (const ActionInfo &entry : repeat_entries)
            obj->add_action(*entry.action, entry.start + offset, entry.end + offset);
    }
}

void Sequencer::Loader::segment(float start, float end)
{
    load_segment(start, end, "Sequencer::Loader::segment");
}

void Sequencer::Loader::load_segment(float start, float end, const char *operation)
{
    SegmentLoader loader(*obj, *demo, in_repeat ? &repeat_entries : nullptr,
                         finite_beat(start + base_beat, operation),
                         finite_beat(end + base_beat, operation));
    load_sub(loader);
}

void Sequencer::Loader::load_block(float base, bool repeating)
{
    // Restores the enclosing block's state, also when loading throws.
    struct Restore {
        Loader &loader;
        float base_beat;
        bool in_repeat;
        ~Restore()
        {
            loader.base_beat = base_beat;
            loader.in_repeat = in_repeat;
        }
    } restore{*this, base_beat, in_repeat};
    base_beat = base;
    in_repeat = repeating;
    load_sub(*this);
}

Sequencer::Sequencer(float beats_per_minute)
{
    set_beats_per_minute(beats_per_minute);
    action_types.register_type<Animate>("animate");
    action_types.register_type<FadeOverlay::Fade>("fade");
    action_types.register_type<Stage::UseInView>("use_stage");
    action_types.register_type<Stage::SetCamera>("set_camera");
}

void Sequencer::set_beats_per_minute(float beats_per_minute)
{
    // 120 beats per minute give 500000. The upper limit below lies just under the largest 64-bit
    // integer, which keeps the cast in range; the cast drops any fraction.
    float micros = static_cast<float>(Time::min.raw()) / beats_per_minute;
    // Also rejects NaN, zero, negative and infinite tempos.
    if (!(micros >= 1 && micros < 9.2e18f))
        throw std::invalid_argument("Sequencer::set_beats_per_minute");
    beat_duration = Time::TimeDelta(static_cast<std::int64_t>(micros));
}

void Sequencer::add_action(Action &action)
{
    if (started)
        throw std::logic_error("Sequencer::add_action");
    always_actions.push_back(&action);
}

void Sequencer::add_action(Action &action, float start, float end)
{
    // The window positions are indexes that an insertion after the start would shift.
    if (started)
        throw std::logic_error("Sequencer::add_action");
    // An end that is never reached would keep the show from finishing.
    if (!(start >= 0 && start <= end && LinAl::is_finite(end)))
        throw std::invalid_argument("Sequencer::add_action");
    // Sorted at the start, which keeps equal starts in the order added.
    actions.push_back(ActionInfo{&action, start, end});
}

void Sequencer::define_action(const std::string &name, Action &action)
{
    action_defs[name] = &action;
}

Action &Sequencer::adopt(RefPtr<Action> &action)
{
    // The vector holds pointers, so the returned reference stays valid when it grows. The action
    // must not be null.
    owned_actions.emplace_back(action.get());
    action.release();
    action = nullptr;
    return *owned_actions.back();
}

Action &Sequencer::get_action(const std::string &name) const
{
    return *get_item(action_defs, name);
}

void Sequencer::start()
{
    if (started)
        return;
    started = true;
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ActionInfo &a, const ActionInfo &b) { return a.start < b.start; });
    active_begin = 0;
    next_pending = 0;
    for (Action *action : always_actions)
        action->start(0, no_stop);
    // From beat -1, so that entries starting at 0 start and whole beat 0 is announced.
    float target = current_beat;
    current_beat = -1;
    // next_stop is still 0 here, so after a seek to 6 this runs beat 0, then the stops up to 6,
    // and skips no entry.
    update(target);
}

void Sequencer::tick(Time::TimeDelta dt)
{
    if (!started)
        start();
    if (active_begin == actions.size())
        return;
    // A wall clock stepping back must not run the timeline backwards.
    if (dt < Time::zero)
        dt = Time::zero;
    update(static_cast<float>(current_beat + dt / beat_duration));
}

void Sequencer::seek(float beat)
{
    // The negated comparison also refuses NaN. Infinity would exceed even no_stop and keep the
    // loop in update running for ever.
    if (!(beat >= current_beat) || !LinAl::is_finite(beat))
        throw std::logic_error("Sequencer::seek");
    if (started)
        update(beat);
    else
        current_beat = beat;
}

void Sequencer::update(float target)
{
    // Stop at every start and end on the way; these nested updates end exactly on a stop.
    while (target > next_stop)
        update(next_stop);

    // Read after the loop, so that prev is the last stop passed. With entries 0 to 4 and 2 to 3,
    // an update from 1 to 5 runs as 1 to 2, 2 to 3, 3 to 4 and 4 to 5.
    float prev = current_beat;
    current_beat = target;
    while (next_pending < actions.size() && actions[next_pending].start <= target)
        ++next_pending;

    int whole = whole_beat(target);
    // A step announces only the whole beat it lands in: from 1.5 to 4.2 without a stop between,
    // that is 4, not 2 or 3.
    bool whole_changed = whole != whole_beat(prev);
    run_always_actions(prev, whole, whole_changed);
    run_window(prev, whole, whole_changed);

    // Comes after run_window, which must still see the entries ending on this beat. With entries 0
    // to 8 and 1 to 2, both retire at 8.
    while (active_begin != next_pending && current_beat >= actions[active_begin].end)
        ++active_begin;
    if (target >= next_stop)
        update_next_stop();
    if (active_begin == actions.size())
        signal_finished.emit();
}

void Sequencer::run_always_actions(float prev, int whole, bool whole_changed)
{
    for (Action *action : always_actions) {
        if (whole_changed)
            action->beat(whole);
        action->tick(current_beat, current_beat - prev);
    }
}

void Sequencer::run_window(float prev, int whole, bool whole_changed)
{
    for (std::size_t i = active_begin; i < next_pending; ++i) {
        const ActionInfo &info = actions[i];
        if (info.start > prev)
            info.action->start(info.start, info.end - info.start);
        if (whole_changed)
            info.action->beat(whole);
        // An entry ended in an earlier update (it stays in the window while an earlier entry
        // runs) is neither ticked nor ended again.
        if (info.end > prev) {
            // Time before the entry's start is not counted. An entry from 3 to 3 gets start(3, 0),
            // tick(3, 0) and end(3) in the one update that stops at 3.
            float t = std::min(info.end, current_beat);
            info.action->tick(t, t - std::max(info.start, prev));
            if (current_beat >= info.end)
                info.action->end(info.end);
        }
    }
}

void Sequencer::update_next_stop()
{
    next_stop = no_stop;
    if (next_pending < actions.size())
        next_stop = std::min(next_stop, actions[next_pending].start);
    for (std::size_t i = active_begin; i < next_pending; ++i) {
        // Strictly later, because an entry that ended on this beat can remain behind a longer one;
        // taking its end again would make update repeat the same stop for ever.
        if (actions[i].end > current_beat)
            next_stop = std::min(next_stop, actions[i].end);
    }
}

} // namespace Qor::DemoScene
