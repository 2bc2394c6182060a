#ifndef QOR_STRINGS_REGEXGROUPDFA_H_
#define QOR_STRINGS_REGEXGROUPDFA_H_

#include "strings/regexclosure.h"
#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor {

// Finds the groups of a match from its start, as a DFA built lazily over the closures of
// RegexClosure. A state is the list of threads in the order of their groups: for each its
// instruction, the groups it has matched and the first group in which it differs from the
// next. Offsets are not part of it: a transition records, for each thread it makes, the thread
// it came from and the groups the walk began and ended. A run keeps the transitions it takes
// and follows them back from the match, so that only the winning path's changes are applied.
// One run at a time: each search that runs at once works in a DFA of its own.
class RegexGroupDfa {
public:
    enum class Outcome { none, found, too_large };

    // A group beginning (change even) or ending (odd) at an offset: group = change / 2.
    struct Change {
        std::size_t pos;
        std::uint32_t change;
    };

    explicit RegexGroupDfa(const RegexProgram &program);

    // Whether the cache was given up: where two runs outgrew its bound by themselves, the
    // second shorter than the first, where a run shows that the states it needs will not fit,
    // or where it filled without paying for its states, subjects need more states than it
    // holds, and searches go without it.
    bool given_up() const { return given_up_; }
    // Drops the cache for good.
    void give_up();
    // Bounds the cache to fewer bytes; for tests.
    void limit_memory(std::size_t bytes) { max_memory_ = std::min(max_memory_, bytes); }

    // See RegexClosure::limit_exploration.
    void limit_exploration(std::size_t walks) { closure_.limit_exploration(walks); }

    // The changes of the best match that begins at begin, in order: the one that ends at end,
    // or with end npos the longest, whose end found_end receives. too_large, the cache left as
    // it was, where the span is as long as one that outgrew the cache by itself.
    Outcome run(const std::string &subject, std::size_t begin, std::size_t end,
                std::size_t &found_end, std::vector<Change> &changes);

    // The bytes the cache holds.
    std::size_t memory() const { return memory_ + sets_.memory() + closure_.memory(); }

private:
    using Set = RegexGroupSets::Set;
    using Step = RegexClosure::Step;
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    // A cache pays where it scans this many bytes for each state it builds, across runs.
    static constexpr std::size_t bytes_per_state = 10;
    // Runs are judged on the states they build once they have built this many.
    static constexpr std::size_t least_judged_states = 64;

    struct Thread {
        std::uint32_t pc;
        std::uint32_t difference;
        std::uint32_t matched; // an index into matched_
        bool operator==(const Thread &) const = default;
    };

    // A thread that the closure of a state brings to a test.
    struct Target {
        std::uint32_t test;
        std::uint32_t source;
        std::uint32_t steps; // into the state's steps
        std::uint32_t difference;
        std::uint32_t matched;
    };

    // Where a thread of a transition's state came from, and the changes of its walk.
    struct Origin {
        std::uint32_t source;
        std::uint32_t steps; // into the from state's steps
    };

    struct Match {
        std::uint32_t source;
        std::vector<std::uint32_t> changes;
    };

    struct State {
        std::vector<Thread> threads;
        bool initial = false; // at the start of the subject
        bool closed = false;
        bool end_closed = false;
        std::uint32_t match = none;     // into matches_
        std::uint32_t end_match = none; // the same at the end of the subject
        std::vector<Target> targets;
        std::vector<Step> steps;
    };

    struct Transition {
        std::uint32_t from;
        std::vector<Origin> origins; // one per thread of the state it leads to
    };

    class Sources;

    std::uint32_t add_state(const std::vector<Thread> &threads, bool initial);
    static std::size_t hash(const std::vector<Thread> &threads, bool initial);
    std::uint32_t matched_id(Set set);
    void close(std::uint32_t s);
    std::uint32_t end_match(std::uint32_t s);
    std::uint32_t add_match(const RegexClosure &closure);
    // The state after s on a byte of the class, or none when no thread is left.
    std::uint32_t next(std::uint32_t s, std::size_t byte_class);
    void add_transition(std::uint32_t s, std::size_t byte_class);
    void follow(std::size_t begin, std::size_t end, std::uint32_t match,
                std::vector<Change> &changes) const;
    // Forgets every state.
    void empty();
    // Empties the cache that outgrew its bound in a run over span bytes from memory held
    // before it. A run that outgrew it by itself sets the span from which runs go without it,
    // or gives it up where an earlier one did; one that found it over half full gives it up
    // where it scanned fewer than bytes_per_state bytes per state since it was last emptied.
    Outcome overflow(std::size_t span, std::size_t held);
    // Whether a run that found states of earlier runs, and built run_states in run_bytes so
    // far, shows that the states it needs will not fit.
    bool outgrows(std::size_t run_bytes, std::size_t run_states) const;

    const RegexProgram &program_;
    const std::size_t classes_;
    std::size_t max_memory_;
    RegexClosure closure_;
    RegexGroupSets sets_;
    std::vector<Set> matched_;
    std::unordered_map<Set, std::uint32_t> matched_ids_;

    std::vector<State> states_;
    // Per state and byte class: the next state, and the transition to it (none until built).
    std::vector<std::uint32_t> next_state_;
    std::vector<std::uint32_t> next_transition_;
    std::vector<Transition> transitions_;
    std::vector<Match> matches_;
    std::unordered_multimap<std::size_t, std::uint32_t> ids_;
    std::uint32_t initial_[2] = {none, none};
    std::size_t memory_ = 0;
    bool given_up_ = false;
    // Runs over spans this long go without the cache.
    std::size_t too_long_ = std::string::npos;
    // The bytes that runs scanned since the cache was last emptied.
    std::size_t scanned_ = 0;

    // Scratch space of runs and closings.
    std::vector<std::uint32_t> path_;
    std::vector<std::uint32_t> renumbered_;
    std::vector<std::uint32_t> chain_;
    std::vector<Thread> threads_;
};

} // namespace Qor

#endif
