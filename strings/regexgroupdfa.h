#ifndef QOR_STRINGS_REGEXGROUPDFA_H_
#define QOR_STRINGS_REGEXGROUPDFA_H_

#include "strings/regexclosure.h"
#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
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
class RegexGroupDfa {
public:
    enum class Outcome { none, found, too_large };

    // A group beginning (change even) or ending (odd) at an offset: group = change / 2.
    struct Change {
        std::size_t pos;
        std::uint32_t change;
    };

    // Guards the cache of a DFA shared by the threads that match one Regex.
    std::mutex mutex;

    explicit RegexGroupDfa(const RegexProgram &program);

    // Whether the cache once outgrew its bound; searches then go without it.
    bool given_up() const { return given_up_.load(std::memory_order_acquire); }
    // Drops the cache for good; the mutex is held.
    void give_up();

    // See RegexClosure::limit_exploration; the mutex is held.
    void limit_exploration(std::size_t walks) { closure_.limit_exploration(walks); }

    // The changes of the best match that begins at begin, in order: the one that ends at end,
    // or with end npos the longest, whose end found_end receives. The mutex is held.
    Outcome run(const std::string &subject, std::size_t begin, std::size_t end,
                std::size_t &found_end, std::vector<Change> &changes);

private:
    using Set = RegexGroupSets::Set;
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    struct Thread {
        std::uint32_t pc;
        std::uint32_t difference;
        Set matched;
    };

    // A thread the closure of a state reaches a test with.
    struct Target {
        std::uint32_t test;
        std::uint32_t after; // where the thread goes on once the test passed
        std::uint32_t source;
        std::uint32_t steps;
        std::uint32_t difference;
        Set matched;
    };

    struct Match {
        std::uint32_t source;
        std::vector<std::uint32_t> changes;
    };

    struct State {
        std::vector<Thread> threads;
        bool initial = false; // at the start of the subject
        bool closed = false;
        std::vector<Target> targets;
        std::vector<RegexClosure::Step> steps;
        std::uint32_t match = none;     // index into matches_
        std::uint32_t end_match = none; // the same at the end of the subject
        bool end_closed = false;
        std::vector<std::uint32_t> next; // per byte class, a transition or none
    };

    struct Transition {
        std::uint32_t from;
        std::uint32_t to; // none: no thread left
        // For each thread of to, the target of from that it is.
        std::vector<std::uint32_t> picks;
    };

    class Sources;

    std::uint32_t add_state(std::vector<Thread> threads, bool initial);
    void close(std::uint32_t s);
    std::uint32_t end_match(std::uint32_t s);
    std::uint32_t add_match(const RegexClosure &closure);
    bool too_large() const { return memory_ + sets_.memory() + closure_.memory() > max_memory_; }
    std::uint32_t transition(std::uint32_t s, std::size_t byte_class);
    void follow(std::size_t begin, std::size_t end, std::uint32_t match,
                std::vector<Change> &changes) const;

    const RegexProgram &program_;
    const std::size_t max_memory_;
    RegexClosure closure_;
    RegexGroupSets sets_;

    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<Match> matches_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::uint32_t initial_[2] = {none, none};
    std::size_t memory_ = 0;
    std::atomic<bool> given_up_{false};

    // The transitions of one run.
    std::vector<std::uint32_t> path_;
};

} // namespace Qor

#endif
