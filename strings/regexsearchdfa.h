#ifndef QOR_STRINGS_REGEXSEARCHDFA_H_
#define QOR_STRINGS_REGEXSEARCHDFA_H_

#include "strings/regexblock.h"
#include "strings/regexcachepolicy.h"
#include "strings/regexprogram.h"
#include "strings/regexsharedcache.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor {

// Finds where the leftmost-longest match lies, without groups, as a DFA built lazily from the
// byte code. A state is the ordered list of thread sets, one set per start position still in
// the race, earliest first, with every program position kept only in the earliest set that
// reaches it. Once a set reaches the end of the pattern, later sets and new starts stop, so the
// last match seen is the leftmost-longest. The start position of each set is tracked beside
// the state, changing only where sets begin or drop out, at a cost that grows with the sets
// that move rather than with all that are live.
//
// Searches may run at once, each with a Run of its own, in one cache of states (see
// RegexSharedCache): a search finds transitions without a lock and builds a missing one under
// it. A search that finds the cache full goes on in a fresh one from the state at hand, unless
// it made the full one itself and built a state for nearly every byte since: then searches go
// without the cache for a while (see RegexCachePolicy).
class RegexSearchDfa {
    struct Cache;

public:
    enum class Outcome { none, found, too_large };

    // What one search works in: the start positions of the live sets are those of starts from
    // first_set on, since sets that end first only move first_set on. Kept for later searches
    // with the generation of the cache that it last read, and the bytes that the searches in it
    // searched with the cache and of those the bytes whose transition was missing, since they
    // last showed whether the cache serves; nothing shared is written for them.
    struct Run {
        std::vector<std::size_t> starts;
        std::size_t first_set = 0;
        RegexSharedCache<Cache>::Hold cache;
        std::size_t scanned = 0;
        std::size_t missed = 0;
        // Where this search made the generation it holds, and the states it built there since;
        // made_at is npos where another search made it.
        std::size_t made_at = std::string::npos;
        std::size_t built_since = 0;

        std::size_t memory() const { return starts.capacity() * sizeof(std::size_t); }
    };

    explicit RegexSearchDfa(const RegexProgram &program);

    // Whether searches go without the cache now: where a search filled a fresh cache that it
    // made itself with nearly a state for every byte, until the searches without it have
    // searched as many bytes as it did in that cache.
    bool given_up() const { return policy_.given_up(); }
    const RegexCachePolicy &policy() const { return policy_; }

    // Drops the cache for good.
    void give_up();
    // Bounds the cache to fewer bytes; for tests.
    void limit_memory(std::size_t bytes) { cache_.limit(bytes); }

    // The match in [begin, end).
    Outcome search(const std::string &subject, std::size_t &begin, std::size_t &end, Run &run);

    // The bytes the cache holds, and those of the generation that run holds where no search
    // uses it any more.
    std::size_t memory();
    std::size_t memory(const Run &run);
    const RegexSharedCache<Cache> &cache() const { return cache_; }

private:
    using Pc = std::uint32_t;
    // Separates the sets of a state.
    static constexpr Pc mark = std::numeric_limits<Pc>::max();
    // A full cache is replaced by a fresh one, built from the state at hand, unless the search
    // that made it scanned fewer than five bytes for each four states it built there: building
    // a state costs about as much as the thread matcher's step over a byte, so that a DFA that
    // builds a state for most bytes still costs less.
    static constexpr std::size_t bytes_per_state_4 = 5;
    // The bytes that searches in one working memory search before they show whether the cache
    // serves them.
    static constexpr std::size_t judged_bytes = 4096;

    struct Info {
        std::int32_t match = -1; // the set that matches here, before the byte at pos
        bool dead = false;       // no thread left and none to start
    };

    // How an edge changes the sets' start positions: not at all, every set ends (clear),
    // every set ends and one begins (restart), or as its Move says (general).
    enum class Change : std::uint8_t { none, clear, restart, general };
    // length sets that go on, moved up from set from to set to over sets that ended.
    struct Shift {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t length;
    };
    struct State;
    // A general change, and the state it leads to: the first dropped sets end; of those after
    // them, kept go on, in shifts moved up over those that end between, and the rest end; a
    // set begins at the byte if begins. A set that begins where every set goes on, as at each
    // byte that can begin a match, moves none. The shifts follow it in its block.
    struct Move {
        State *next = nullptr;
        std::uint32_t dropped = 0;
        std::uint32_t kept = 0;
        std::uint32_t shifts = 0;
        bool begins = false;
    };
    using MoveBlock = RegexBlock<Move, Shift>;
    // An edge as published in one word, 0 until built: the next state, or for a general
    // change the Move that leads there, its change in bits 1 and 2, and in bit 0 whether it
    // is plain: built, and to a state that neither matches, ends the search nor idles, so
    // that most bytes take it in a tight loop.
    struct Edge {
        State *next = nullptr;
        const Move *move = nullptr;
        Change change = Change::none;
        bool plain = false;

        static Edge of(std::uint64_t word);
        std::uint64_t word() const;
    };

    // Its edges follow a state in its block, one word per byte class.
    struct State {
        Info info;
        std::atomic<std::int32_t> end_match{-2}; // the set that matches at the end; -2 unknown
        bool initial = false;                    // at the start of the subject
        bool no_start = false;                   // a match was seen: no thread starts any more
        std::vector<Pc> kernel; // sets of positions reached by consuming the last byte
        std::vector<Pc> closed; // the sets run on to their byte tests, start set included

        std::atomic<std::uint64_t> *edges()
        {
            return RegexBlock<State, std::atomic<std::uint64_t>>::elements(this);
        }
    };
    using StateBlock = RegexBlock<State, std::atomic<std::uint64_t>>;

    // One generation of the cache. Its states lie in one arena, and the changes of start
    // positions that its edges make in another: among the states, they made searches on
    // eight threads at once take twice the time.
    struct Cache {
        Cache() = default;
        Cache(const Cache &) = delete;
        Cache &operator=(const Cache &) = delete;
        ~Cache();

        RegexArena arena;
        RegexArena move_arena;
        std::vector<State *> states;
        std::unordered_map<std::string, State *> ids;
        std::size_t memory = 0;
        State *initial = nullptr;
        State *idle = nullptr;
    };

    // Everything below that builds runs under the cache's lock.
    std::shared_ptr<Cache> make_cache();
    static std::string key_of(const std::vector<Pc> &kernel, bool no_start);
    std::int32_t close(const std::vector<Pc> &kernel, bool initial, bool no_start, bool at_end,
                       std::vector<Pc> &closed);
    State *add_state(Cache &cache, std::vector<Pc> kernel, bool initial, bool no_start);
    // The state with the kernel of s in cache.
    State *carry(Cache &cache, const State &s);
    std::int32_t end_match(State &s);
    // Builds the transition of state s on byte c of class byte_class; false when the cache is
    // full.
    bool add_edge(Cache &cache, State &s, std::size_t byte_class, unsigned char c);
    // Builds the transition that a run found missing at pos in the generation it holds, in a
    // fresh one where that is full or was replaced, which the run then holds; false where the
    // run made the full one and filled it with nearly a state per byte, and the cache is given
    // up.
    bool build(Run &run, State *&s, std::size_t byte_class, unsigned char c, std::size_t pos);
    bool build_locked(Run &run, State *&s, std::size_t byte_class, unsigned char c, std::size_t pos,
                      std::shared_ptr<Cache> &released);
    // Under the lock: the run holds the generation in use now.
    void hold_current(Run &run, std::shared_ptr<Cache> &released);
    static std::size_t kernel_sets(const State &state);
    // How the sets of a state with the given number go on, from the set each comes from,
    // earliest first; the set numbered sets begins at the byte.
    void set_change(Cache &cache, Edge &edge, const std::vector<std::int32_t> &origins,
                    std::size_t sets);

    static void move(const Edge &edge, std::size_t pos, Run &run);
    static void move_sets(const Move &change, std::size_t pos, Run &run);
    // Takes plain edges from state s at pos on; returns where it stopped, s the state there.
    std::size_t follow_plain_edges(const std::string &subject, std::size_t pos, State *&s,
                                   Run &run) const;

    // Where the searches in run's working memory searched enough bytes, whether the cache
    // served them.
    void judge_serving(Run &run);

    const RegexProgram &program_;
    const std::size_t classes_;
    RegexSharedCache<Cache> cache_;
    RegexCachePolicy policy_;
    // The states a build made; under the cache's lock.
    std::size_t states_made_ = 0;

    // Scratch space of the builders.
    std::vector<Shift> shifts_;
    std::vector<bool> seen_;
    std::vector<Pc> stack_;
    std::vector<Pc> scratch_;
};

} // namespace Qor

#endif
