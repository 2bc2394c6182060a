#ifndef QOR_STRINGS_REGEXGROUPDFA_H_
#define QOR_STRINGS_REGEXGROUPDFA_H_

#include "strings/regexblock.h"
#include "strings/regexclosure.h"
#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"
#include "strings/regexsharedcache.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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
//
// Runs may go at once, each with a Run of its own, in one cache of states (see
// RegexSharedCache): a run finds transitions and closures without a lock and builds a missing
// one under it. A run that finds the cache full, or replaced, goes without it.
class RegexGroupDfa {
    struct Cache;

public:
    enum class Outcome { none, found, too_large };

    // A group beginning (change even) or ending (odd) at an offset: group = change / 2.
    struct Change {
        std::size_t pos;
        std::uint32_t change;
    };

    struct Transition;
    // What one run works in: the transitions it took. Kept for later runs with the generation
    // of the cache that it last read.
    struct Run {
        std::vector<const Transition *> path;
        RegexSharedCache<Cache>::Hold cache;

        std::size_t memory() const { return path.capacity() * sizeof(path[0]); }
    };

    explicit RegexGroupDfa(const RegexProgram &program);

    // Whether the cache is given up: where runs show that the states they need would cost
    // more to build than the path search takes over the bytes scanned so far, searches go
    // without it, its states kept, until the bytes scanned pay for them. Where two runs
    // outgrew its bound by themselves, the second shorter than the first, where runs show that
    // the states they need will not fit, or where it filled without paying for its states,
    // subjects need more states than it holds, and searches go without it until they have
    // scanned as many bytes as it did, twice as many after a second time, and so on.
    bool given_up() const { return paused_.load(std::memory_order_relaxed) || cache_.given_up(); }
    // Drops the cache for good.
    void give_up();
    // Bounds the cache to fewer bytes; for tests.
    void limit_memory(std::size_t bytes) { cache_.limit(bytes); }

    // See RegexClosure::limit_exploration.
    void limit_exploration(std::size_t walks);
    // Tells the steps that a path search took over bytes: what the cache saves. Where no path
    // search is tried, the cache is weighed against nothing but its bound.
    void tell_path_search(std::size_t bytes, std::size_t steps);
    void weigh_against_paths(bool paths) { paths_.store(paths, std::memory_order_relaxed); }

    // The changes of the best match that begins at begin, in order: the one that ends at end,
    // or with end npos the longest, whose end found_end receives. too_large, the cache left as
    // it was, where the span is as long as one that outgrew the cache by itself.
    Outcome run(const std::string &subject, std::size_t begin, std::size_t end,
                std::size_t &found_end, std::vector<Change> &changes, Run &run);

    // The bytes the cache holds, and those of the generation that run holds where no run uses
    // it any more.
    std::size_t memory();
    std::size_t memory(const Run &run);
    const RegexSharedCache<Cache> &cache() const { return cache_; }

private:
    using Set = RegexGroupSets::Set;
    using Step = RegexClosure::Step;
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    // A cache pays where it scans this many bytes for each state it builds, across runs.
    static constexpr std::size_t bytes_per_state = 10;
    // Runs are judged on the states they built once they have built this many together, and
    // scanned bytes that would have found this many states in a cache that the states needed
    // fit.
    static constexpr std::size_t least_judged_states = 64;
    static constexpr double least_judged_finds = 16.0;
    // A step of the path search costs about as much as building three bytes of states (from
    // 2 to 5 measured); until path searches have told of this many bytes, it is taken to take
    // as few steps per byte as on simple patterns. Up to an eighth of the bound is built before
    // the searches pay for it: a Regex that serves many searches would otherwise pay for path
    // searches long before it builds states that then pay for themselves many times over.
    static constexpr double cache_bytes_per_step = 3.0;
    static constexpr std::size_t least_measured_bytes = 4096;
    static constexpr double assumed_steps_per_byte = 2.0;
    static constexpr std::size_t free_part = 8;
    // Giving up twice as long each time, up to this many times as long as the first, for at
    // least as many bytes as the path search takes in the time that the states built cost.
    static constexpr unsigned longest_backoff = 6;
    static constexpr std::size_t bytes_per_state_built = 64;
    static constexpr std::size_t least_given_up = 4096;

    struct Thread {
        std::uint32_t pc;
        std::uint32_t difference;
        std::uint32_t matched; // an index into the cache's matched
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

    struct State;
    // The transition on a byte class, published by transition, and the state it leads to,
    // null where no thread is left.
    struct Edge {
        std::atomic<const Transition *> transition{nullptr};
        State *to = nullptr;
    };

    // What runs read of a state is published by closed, end_closed and its edges, which follow
    // it in its block, one per byte class; the rest only builders use.
    struct State {
        std::atomic<bool> closed{false};
        std::atomic<bool> end_closed{false};
        bool initial = false; // at the start of the subject
        const Match *match = nullptr;
        const Match *end_match = nullptr; // the same at the end of the subject
        std::vector<Step> steps;
        std::vector<Thread> threads;
        std::vector<Target> targets;

        Edge *edges() { return RegexBlock<State, Edge>::elements(this); }
    };

public:
    // The walks of a transition, its origins following it in its block, one per thread of the
    // state it leads to; steps are those of the state it comes from.
    struct Transition {
        const Step *steps = nullptr;
    };

private:
    using StateBlock = RegexBlock<State, Edge>;
    using TransitionBlock = RegexBlock<Transition, Origin>;

    // One generation of the cache. Its states and transitions lie in its arena.
    struct Cache {
        explicit Cache(std::uint32_t groups)
            : sets(groups, true)
        {}
        Cache(const Cache &) = delete;
        Cache &operator=(const Cache &) = delete;
        ~Cache();

        RegexGroupSets sets;
        std::vector<Set> matched;
        std::unordered_map<Set, std::uint32_t> matched_ids;
        RegexArena arena;
        std::vector<State *> states;
        std::vector<std::unique_ptr<Match>> matches;
        std::unordered_multimap<std::size_t, State *> ids;
        std::atomic<State *> initial[2] = {nullptr, nullptr};
        // The bytes held beside sets, and all of them as builders last counted.
        std::size_t memory = 0;
        std::atomic<std::size_t> counted{0};
        // What runs told it: the bytes they scanned and the states they built since it was
        // made, and the bytes of those states. A state that a run built is told with the bytes
        // that the run scanned, never before them.
        std::atomic<std::size_t> scanned{0};
        std::atomic<std::size_t> built{0};
        std::atomic<std::size_t> settled{0};
        // Since the cache was made or last paused: the bytes runs scanned, those that found
        // their states, and the bytes scanned times the bytes of the states told of when they
        // were scanned (see tell()); and the states built since runs were last judged.
        std::atomic<std::size_t> judged_scanned{0};
        std::atomic<double> judged_found{0.0};
        std::atomic<double> weighted{0.0};
        std::atomic<std::size_t> judged_built{0};
    };

    // What a run has done since it last told the cache, for judging whether the cache pays.
    struct Progress {
        std::size_t span;
        std::size_t held;     // the bytes the cache held when the run began
        std::size_t settled;  // the bytes of the states told of when the run last told
        std::size_t told = 0; // the bytes of the run told of
        std::size_t built = 0;
        std::size_t added = 0; // the bytes of the states built
    };

    class Sources;

    // Everything below that builds runs under the cache's lock.
    std::size_t memory(const Cache &cache) const;
    // Records the bytes that cache holds.
    void count(Cache &cache);
    State *add_state(Cache &cache, const std::vector<Thread> &threads, bool initial);
    static std::size_t hash(const std::vector<Thread> &threads, bool initial);
    std::uint32_t matched_id(Cache &cache, Set set);
    void close(Cache &cache, State &s);
    const Match *add_match(Cache &cache);
    void add_transition(Cache &cache, State &s, std::size_t byte_class);
    // The state a run begins in, at the start of the subject or not.
    State *initial_state(Cache &cache, bool at_start);
    // Closes state s for a run that needs its match, at the end of the subject or not.
    void close_for_run(Cache &cache, State &s, bool at_end);
    // Builds the transition that a run over run_bytes found missing; false where the run goes
    // without the cache: it was replaced, or outgrew its bound, or does not pay.
    bool build(Cache &cache, State &s, std::size_t byte_class, std::size_t run_bytes,
               Progress &progress);
    // Replaces the cache that outgrew its bound in a run. A run that outgrew it by itself sets
    // the span from which runs go without it, or gives it up where an earlier one did; one
    // that found it over half full gives it up where it scanned fewer than bytes_per_state
    // bytes per state since it was made.
    void overflow(Cache &cache, const Progress &progress);
    // Tells cache what the run did since it last told, up to run_bytes of its span.
    void tell(Cache &cache, std::size_t run_bytes, Progress &progress);
    // The bytes of states whose building the path search's steps over the bytes scanned, and
    // over untold more of a run, pay for; at most the bound.
    double affordable(std::size_t untold) const;
    // Under the lock: tells cache what the run did, and whether the runs told of since it was
    // last paused show that the states they need are worth building.
    bool tell_and_judge(Cache &cache, std::size_t run_bytes, Progress &progress);
    // Under the lock: how long the cache is given up for where the states built since it
    // last paid were built, longer each time.
    std::size_t backoff(std::size_t built);
    // Under the lock: drops the cache that outgrew its bound for a while.
    void give_up_for_a_while(const Cache &cache);
    // Under the lock: leaves the cache, its states kept, to no run until the bytes scanned pay
    // for the states needed, or for a while where they will not fit; the run after that finds
    // them.
    void pause(std::size_t built, double needed);
    // Whether runs leave the cache alone now.
    bool paused();
    static void follow(std::size_t begin, std::size_t end, const Match &match,
                       const std::vector<const Transition *> &path, std::vector<Change> &changes);

    const RegexProgram &program_;
    const std::size_t classes_;
    RegexSharedCache<Cache> cache_;
    // The bytes that runs scanned, with the cache or without it, as told; the bytes and steps
    // of the path searches, and whether one is tried where the cache is not used.
    std::atomic<std::size_t> scanned_{0};
    std::atomic<std::size_t> path_bytes_{0};
    std::atomic<std::size_t> path_steps_{0};
    std::atomic<bool> paths_{true};
    // Runs over spans this long go without the cache.
    std::atomic<std::size_t> too_long_{std::string::npos};
    // Times the cache was given up since it last paid; under its lock. While paused, the
    // bytes scanned and the bytes of states that they pay for before it is used again.
    unsigned given_up_times_ = 0;
    std::atomic<bool> paused_{false};
    std::atomic<std::size_t> resume_at_{0};
    std::atomic<double> needed_{0.0};

    // Scratch space of the builders.
    RegexClosure closure_;
    std::vector<std::uint32_t> renumbered_;
    std::vector<std::uint32_t> chain_;
    std::vector<Thread> threads_;
    std::vector<Origin> origins_;
};

} // namespace Qor

#endif
