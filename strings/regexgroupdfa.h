#ifndef QOR_STRINGS_REGEXGROUPDFA_H_
#define QOR_STRINGS_REGEXGROUPDFA_H_

#include "strings/regexblock.h"
#include "strings/regexcachepolicy.h"
#include "strings/regexclosure.h"
#include "strings/regexgroupsets.h"
#include "strings/regexprogram.h"
#include "strings/regexsharedcache.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// one under it. A run that finds the cache full, or replaced, goes without it. What runs decide
// about the cache for longer than a run, RegexCachePolicy keeps.
class RegexGroupDfa {
    struct Cache;

public:
    enum class Outcome { none, found, too_large };

    // A group beginning (change even) or ending (odd) at an offset: group = change / 2.
    struct Change {
        std::size_t pos;
        std::uint32_t change;
    };

    // What runs and path searches did, told to the cache in batches: the bytes runs scanned,
    // with the cache or without it; of those scanned with it, the bytes whose state was there,
    // and the bytes scanned times the bytes of states that were certainly in the cache then:
    // those it held when the run began and those the run built itself; and the bytes and work
    // of path searches.
    struct Tally {
        std::size_t scanned = 0;
        std::size_t judged = 0;
        std::size_t found = 0;
        double weighted = 0.0;
        std::size_t path_bytes = 0;
        std::size_t path_work = 0;
    };
    struct Transition;
    // What one run works in: the transitions it took. Kept for later runs with the generation
    // of the cache that it last read, and what the runs in it did that the cache was not told
    // of yet: runs that build nothing write nothing shared until that is worth telling.
    struct Run {
        std::vector<const Transition *> path;
        RegexSharedCache<Cache>::Hold cache;
        Tally untold;

        std::size_t memory() const { return path.capacity() * sizeof(path[0]); }
    };

    explicit RegexGroupDfa(const RegexProgram &program);

    // Whether runs go without the cache now. Where runs show that the states they need would
    // cost more to build than the path search takes over the bytes scanned so far, searches go
    // without it, its states kept, until the bytes scanned pay for them; the cache is then
    // bought, and built while its states fit, however many more they are than that estimate.
    // Where a run outgrew its bound by itself, runs as long go without it for a while; where a
    // shorter one then does too, where runs show that the states they need will not fit, or
    // where a run filled it without finding its states, all runs go without it for a while
    // (see RegexCachePolicy).
    bool given_up() const { return policy_.given_up(); }
    const RegexCachePolicy &policy() const { return policy_; }
    // Drops the cache for good.
    void give_up();
    // Replaces the cache by an empty one, as a run that fills it does; for tests.
    void empty();
    // Bounds the cache to fewer bytes; for tests.
    void limit_memory(std::size_t bytes) { cache_.limit(bytes); }
    // Runs work once, in the next run, once that has taken the cache and counted what it
    // holds, as runs on other threads may build meanwhile; for tests.
    void while_running(std::function<void()> work) { running_ = std::move(work); }
    // The bytes that runs told the cache they scanned, with it or without it; for tests.
    std::size_t bytes_told() const { return scanned_.load(std::memory_order_relaxed); }

    // See RegexClosure::limit_exploration.
    void limit_exploration(std::size_t walks);
    // Tells the work that a path search in run's working memory did over bytes, in steps (see
    // RegexPathSearch::work): what the cache saves. Where no path search is tried, the cache is
    // weighed against nothing but its bound.
    void tell_path_search(Run &run, std::size_t bytes, std::size_t work);
    void weigh_against_paths(bool paths) { paths_.store(paths, std::memory_order_relaxed); }
    // Tells the cache what the runs in run's working memory did that it was not told of: in
    // batches, when a run builds, and for a working memory that is not kept.
    void settle(Run &run) { settle(run, true); }

    // The changes of the best match that begins at begin, in order: the one that ends at end,
    // or with end npos the longest, whose end found_end receives. too_large, the cache left as
    // it was, where runs go without the cache.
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
    // A full cache is emptied, not given up, where runs scanned this many bytes in it for each
    // state it holds.
    static constexpr std::size_t bytes_per_state = 10;
    // Runs are judged on the states they built once they have built this many together, and
    // scanned bytes that would have found this many states in a cache that the states needed
    // fit.
    static constexpr std::size_t least_judged_states = 64;
    static constexpr double least_judged_finds = 16.0;
    // A step of the path search's work costs about as much as building two bytes of states
    // and a quarter (from 2.1 to 2.6 measured); until path searches have told of this many
    // bytes, it is taken to do as little work per byte as on simple patterns. Up to an eighth
    // of the bound is built before the searches pay for it: a Regex that serves many searches
    // would otherwise pay for path searches long before it builds states that then pay for
    // themselves many times over.
    static constexpr double cache_bytes_per_step = 2.25;
    static constexpr std::size_t least_measured_bytes = 4096;
    static constexpr double assumed_work_per_byte = 2.0;
    // A path search steps at least once over each byte that it searches through; one that
    // fails at the first byte of a long subject measures next to nothing for all of them.
    static constexpr double least_work_per_byte = 1.0;
    static constexpr std::size_t free_part = 8;
    // The states met first are those met most, so that the bytes of states needed look fewer
    // at first than they are: once the bytes searched paid for them, runs build on until they
    // need twice as many as the bytes searched pay for.
    static constexpr double later_estimates = 2.0;
    // The transitions a run builds in a row at most before it lets other runs build, and the
    // bytes it goes without building before it does.
    static constexpr std::size_t longest_streak = 64;
    static constexpr std::size_t longest_idle = 128;
    // A decision that the cache is wanting lasts as many bytes as the path search takes in the
    // time that the states built cost: those a run that outgrew the cache by itself built, or
    // else those of a judgement, whatever more runs at once built meanwhile.
    static constexpr std::size_t bytes_per_state_built = 64;
    static constexpr std::size_t judgement_cost = least_judged_states * bytes_per_state_built;
    // The bytes that the runs in a working memory scan before they tell the cache, where they
    // build nothing and it has paid for its states.
    static constexpr std::size_t told_bytes = 4096;
    // The transitions a run makes room for at once, at most.
    static constexpr std::size_t path_reserved = 4096;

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
        // The order it was made in, in its cache, and the run that made it, 0 for none.
        std::uint32_t number = 0;
        std::uint32_t builder = 0;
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
        // The bytes held beside sets, and as builders last counted them and all the bytes.
        std::size_t memory = 0;
        std::atomic<std::size_t> counted_beside_sets{0};
        std::atomic<std::size_t> counted{0};
        std::atomic<std::size_t> counted_states{0};
        // The bytes runs told it they scanned in it since it was made, and what they told it
        // since they were last paused (see Tally).
        std::atomic<std::size_t> scanned{0};
        std::atomic<std::size_t> judged_scanned{0};
        std::atomic<std::size_t> judged_found{0};
        std::atomic<double> weighted{0.0};
        // Under the lock: the states built since runs were last judged, by any run, and the
        // runs that built.
        std::size_t unjudged = 0;
        std::uint32_t builders = 0;
        // Under the lock: whether the path searches paid for its states while it was left
        // alone (see judge).
        bool bought = false;
    };

    // What a run did, for judging the cache.
    struct Progress {
        std::size_t span;
        // The bytes of states the cache held beside sets when the run began, and of those the
        // run built.
        std::size_t held;
        std::size_t added = 0;
        std::size_t built = 0; // the states it built
        // The states the cache held when it began; which builder it is, once it builds.
        std::size_t held_states = 0;
        std::uint32_t id = 0;
        // The bytes it went to a state that it built, or that others built since it began,
        // since it last told.
        std::size_t fresh = 0;
        std::size_t told = 0;    // the bytes of it told of
        std::size_t present = 0; // held and added when it last told
        // Where it first built, and what it told of the bytes since (see Tally).
        std::size_t lead = 0;
        std::size_t own_found = 0;
        double own_weighted = 0.0;

        // Whether state s is none that the run counts present: others built it meanwhile.
        bool new_to(const State &s) const { return s.number >= held_states && s.builder != id; }
    };

    class Sources;

    // Everything below that builds runs under the cache's lock.
    std::size_t memory(const Cache &cache) const;
    // The bytes cache holds for each byte of its states.
    double whole(const Cache &cache) const;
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
    // Whether a run over span bytes goes without the cache; counts its bytes where it does.
    bool goes_without(Run &run, std::size_t span);
    // The match a run found last, where it ends, and the transitions taken up to there.
    struct Found {
        const Match *match = nullptr;
        std::size_t end = 0;
        std::size_t steps = 0;
    };
    // Takes the built transitions to closed states from state s at pos on, up to stop, and
    // where a match may end anywhere, records the matches of those states; returns where it
    // stopped, s the state there.
    template <bool ends_anywhere>
    std::size_t follow_built(const std::string &subject, std::size_t pos, std::size_t stop,
                             State *&s, std::vector<const Transition *> &path, Found &found,
                             Progress &progress) const;
    // Under the lock: builds the transition that a run over run_bytes found missing; false
    // where the run goes without the cache: it was replaced, or outgrew its bound, or does not
    // pay.
    bool build(Cache &cache, State &s, std::size_t byte_class, std::size_t run_bytes,
               Progress &progress, Run &run);
    // Under the lock: replaces the cache that outgrew its bound in a run. A run that built half
    // the bound itself sets the span from which runs go without it for a while, or gives it up
    // for a while where a longer one did. Where runs told it fewer than bytes_per_state bytes
    // scanned in it for each state it holds, it is given up for a while.
    void overflow(const Cache &cache, const Progress &progress);
    // Adds what the run did since it last told, up to run_bytes of its span, to the tally of
    // run's working memory.
    static void tell(Run &run, std::size_t run_bytes, Progress &progress);
    // The same as the public settle, where what a run that outgrew the cache by itself did
    // shows no serving.
    void settle(Run &run, bool may_serve);
    // Whether a run shows by itself that the states it needs will not fit: past the bytes whose
    // states the cache held, as a subject searched again finds them, it found the states it
    // built clearly less often than it would where they all fit, and its span meets more of
    // them than fit.
    bool outgrows_alone(const Cache &cache, const Progress &progress) const;
    // Whether bytes that found their states found clearly fewer than expected; the bytes of
    // states needed as few as the finds allow, given the bytes scanned times the bytes of
    // states present (see tell).
    static double most_finds(double found);
    static bool clearly_fewer(double found, double expected);
    static double fewest_needed(double weighted, double found);
    // Whether runs told cache of bytes_per_state bytes scanned in it for each state it holds.
    static bool paid(const Cache &cache);
    // The bytes of states whose building the path search's work over the bytes scanned, and
    // over untold more of a run, pay for; at most the bound.
    double affordable(std::size_t untold) const;
    // The path search's work for each byte, as measured.
    double work_per_byte() const;
    // Whether a run builds the states of a bought cache that it searches again.
    static bool builds_bought(const Cache &cache, const Progress &progress);
    // Whether the states needed fit, as the weighted bytes scanned and those that found their
    // states tell (see tell).
    bool states_fit(const Cache &cache, const Progress &progress, double weighted,
                    double found) const;
    // Under the lock, once runs built least_judged_states since they were last judged: tells
    // cache what the run did, and whether what runs told of since the cache was last left alone
    // shows that the states they need are worth building.
    bool judge(Cache &cache, std::size_t run_bytes, Progress &progress, Run &run);
    // Under the lock: drops the cache for a while, for cost bytes (see RegexCachePolicy).
    void give_up_for_a_while(std::size_t cost);
    // Under the lock: leaves the cache, its states kept, to no run for a while, where the
    // states needed will not fit, or until the bytes scanned pay for the states needed; the
    // run after that finds them.
    void leave_alone_for_a_while();
    // Ends the decision to leave the cache alone until the bytes scanned pay for its states:
    // the current generation is bought.
    void buy();
    void leave_alone_until_paid(double needed);
    static void follow(std::size_t begin, std::size_t end, const Match &match,
                       const std::vector<const Transition *> &path, std::vector<Change> &changes);

    const RegexProgram &program_;
    const std::size_t classes_;
    RegexSharedCache<Cache> cache_;
    RegexCachePolicy policy_;
    // The bytes that runs scanned, with the cache or without it, as told; the bytes and work
    // of the path searches, and whether one is tried where the cache is not used.
    std::atomic<std::size_t> scanned_{0};
    std::atomic<std::size_t> path_bytes_{0};
    std::atomic<std::size_t> path_work_{0};
    std::atomic<bool> paths_{true};
    // While runs leave the cache alone until the bytes scanned pay for the states needed, their
    // bytes; the decision lapses as soon as they do, as the path search's cost is measured.
    // Whether they did once.
    std::atomic<bool> awaiting_payment_{false};
    std::atomic<double> needed_{0.0};
    std::atomic<bool> paid_once_{false};
    std::function<void()> running_;

    // Scratch space of the builders, and the run that builds.
    std::uint32_t builder_ = 0;
    RegexClosure closure_;
    std::vector<std::uint32_t> renumbered_;
    std::vector<std::uint32_t> chain_;
    std::vector<Thread> threads_;
    std::vector<Origin> origins_;
};

} // namespace Qor

#endif
