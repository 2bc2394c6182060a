#ifndef QOR_DEMOSCENE_SEQUENCER_H_
#define QOR_DEMOSCENE_SEQUENCER_H_

#include "core/noncopyable.h"
#include "core/refptr.h"
#include "core/timedelta.h"
#include "datafile/loadabletyperegistry.h"
#include "demoscene/action.h"

#include <cstddef>
#include <map>
#include <memory>
#include <sigc++/signal.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DemoScene {

class Demo;

// The show's timeline in beats. Always-running actions run for the whole show; ranged actions
// run from a start beat to an end beat. Each advance runs stop by stop through the starts and
// ends it passes, so that every action sees its start, ticks and end exactly at its own beats.
class Sequencer : private NonCopyable {
public:
    struct ActionInfo {
        Action *action;
        float start;
        float end;
    };

    class Loader;

    // Reads one action statement, whose keyword names a registered action type.
    class ActionDefLoader : public virtual DataFile::Loader {
    public:
        struct AddAction {
            template <typename T>
            static auto function()
            {
                return &ActionDefLoader::add_action<T>;
            }
        };

        ActionDefLoader(Sequencer &sequencer, Demo &demo);

        // Creates a T, loads it with T::Loader from the statement's block and validates it.
        template <typename T>
        void add_action()
        {
            if (pending)
                throw std::runtime_error("Only one action per definition is allowed");
            RefPtr<T> action(new T);
            typename T::Loader loader(*action, *demo);
            load_sub(loader);
            action->validate();
            pending = action;
            action_loaded();
        }

    protected:
        friend class Sequencer::Loader;

        // Called once the pending action has been loaded and validated.
        virtual void action_loaded() {}

        Sequencer *sequencer;
        Demo *demo;
        // The action loaded last.
        RefPtr<Action> pending;
    };

    // Reads the actions of one segment, any number of them, and "apply" of named definitions.
    // Inside a repeat body the entries go to the repeat's list instead of the sequencer.
    class SegmentLoader : public ActionDefLoader {
    public:
        SegmentLoader(Sequencer &sequencer, Demo &demo, std::vector<ActionInfo> *repeat_target,
                      float start, float end);

    protected:
        void action_loaded() override;

    private:
        void apply(const std::string &name);
        void insert(Action &action);

        float start;
        float end;
        std::vector<ActionInfo> *repeat_target;
    };

    // Reads a sequence file: segments and instants of actions, "base" offsets, repeats and
    // named action definitions. A beat that is not finite, once its base is added, is refused
    // with std::invalid_argument naming the statement's function. Entries inserted before an
    // error stay in the sequencer.
    class Loader : public DataFile::ObjectLoader<Sequencer> {
    public:
        // The most entries one repeat may add: its count times the entries of its body.
        static constexpr std::size_t max_repeat_entries = 1 << 16;

        Loader(Sequencer &sequencer, Demo &demo);

    private:
        void base(float offset);
        void define_action(const std::string &name);
        void instant(float beat);
        void repeat(float start, float period, unsigned count);
        void segment(float start, float end);
        // Loads the statement's block as a segment; operation names the statement.
        void load_segment(float start, float end, const char *operation);
        // Loads the statement's block with base_beat and in_repeat set, then restores them.
        void load_block(float base, bool repeating);

        Demo *demo;
        // Added to every beat inside it.
        float base_beat = 0;
        bool in_repeat = false;
        // Collected while a repeat body loads, relative to the repeat's start.
        std::vector<ActionInfo> repeat_entries;
    };

    using ActionTypes = DataFile::LoadableTypeRegistry<ActionDefLoader, ActionDefLoader::AddAction>;

    explicit Sequencer(float beats_per_minute);

    // std::invalid_argument "Sequencer::set_beats_per_minute" unless one beat lasts at least a
    // microsecond.
    void set_beats_per_minute(float beats_per_minute);
    Time::TimeDelta get_beat_duration() const { return beat_duration; }
    float get_current_beat() const { return current_beat; }

    // Runs the action for the whole show. Actions are not owned; both forms throw
    // std::logic_error "Sequencer::add_action" once the sequencer has started.
    void add_action(Action &action);
    // Runs the action from start to end; std::invalid_argument "Sequencer::add_action" unless
    // 0 <= start <= end and both are finite. Entries with equal starts start in the order they
    // were added.
    void add_action(Action &action, float start, float end);

    // Names an action for sequence files; replaces an earlier definition; not owned.
    void define_action(const std::string &name, Action &action);
    // The named definition; key_error with the name when there is none.
    Action &get_action(const std::string &name) const;

    // Starts the timeline at the beat reached so far; the first tick does it.
    void start();
    // Advances by dt (a negative dt counts as 0). Once every ranged entry has ended, nothing
    // more happens.
    void tick(Time::TimeDelta dt);
    // Moves forward to the beat; std::logic_error "Sequencer::seek" for a beat before the
    // current one. Before the start, the start runs the whole timeline up to it.
    void seek(float beat);

    // Whether a ranged action was added: without one the timeline ends at its first tick.
    bool has_ranged_actions() const { return !actions.empty(); }

    ActionTypes &get_action_types() { return action_types; }
    const ActionTypes &get_action_types() const { return action_types; }

    // Emitted when no ranged entry is left running or pending.
    sigc::signal<void> signal_finished;

private:
    void update(float target);
    void update_next_stop();
    void run_always_actions(float prev, int whole, bool whole_changed);
    void run_window(float prev, int whole, bool whole_changed);

    // Takes an action made by a loader; it lives as long as the sequencer.
    Action &adopt(RefPtr<Action> &action);

    ActionTypes action_types;
    std::map<std::string, Action *> action_defs;
    // Made while loading sequence files.
    std::vector<std::unique_ptr<Action>> owned_actions;
    Time::TimeDelta beat_duration;
    std::vector<Action *> always_actions;
    // In the order added until the start, then sorted by start (equal starts keep that order).
    std::vector<ActionInfo> actions;
    // The window [active_begin, next_pending): entries started and not yet retired. Entries
    // retire from the front only, so an ended entry stays while an earlier one still runs.
    std::size_t active_begin = 0;
    std::size_t next_pending = 0;
    bool started = false;
    float current_beat = 0;
    // The next beat at which a ranged entry starts or ends.
    float next_stop = 0;
};

} // namespace Qor::DemoScene

#endif
