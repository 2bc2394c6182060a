#ifndef QOR_STRINGS_REGEXSEARCHDFA_H_
#define QOR_STRINGS_REGEXSEARCHDFA_H_

#include "strings/regexprogram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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
// that move rather than with all that are live. One search at a time: each search that runs at
// once works in a DFA of its own.
class RegexSearchDfa {
public:
    enum class Outcome { none, found, too_large };

    explicit RegexSearchDfa(const RegexProgram &program);

    // Whether the cache was given up: where it fills again soon after it was emptied, nearly
    // every byte makes a state, and the searches that follow leave the cache alone.
    bool given_up() const { return given_up_; }

    // Drops the cache for good.
    void give_up();
    // Bounds the cache to fewer bytes; for tests.
    void limit_memory(std::size_t bytes) { max_memory_ = std::min(max_memory_, bytes); }

    // The match in [begin, end).
    Outcome search(const std::string &subject, std::size_t &begin, std::size_t &end);

    // The bytes the cache holds.
    std::size_t memory() const { return memory_; }

private:
    using Pc = std::uint32_t;
    // Separates the sets of a state.
    static constexpr Pc mark = std::numeric_limits<Pc>::max();
    // A full cache is emptied and built again from the state at hand, unless fewer bytes than
    // this many per state were searched since it was last emptied.
    static constexpr std::size_t bytes_per_state = 10;

    struct Info {
        std::int32_t match = -1; // the set that matches here, before the byte at pos
        bool dead = false;       // no thread left and none to start
    };

    struct State {
        std::vector<Pc> kernel;      // sets of positions reached by consuming the last byte
        bool initial;                // at the start of the subject
        bool no_start;               // a match was seen: no thread starts any more
        std::vector<Pc> closed;      // the sets run on to their byte tests, start set included
        std::int32_t end_match = -2; // the set that matches at the end; -2 not computed
    };

    // How an edge changes the sets' start positions: not at all, every set ends (clear),
    // every set ends and one begins (restart), or as moves_[moves] says (general).
    enum class Change : std::uint8_t { none, clear, restart, general };
    // length sets that go on, moved up from set from to set to over sets that ended.
    struct Run {
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t length;
    };
    // A general change: the first dropped sets end; of those after them, kept go on, in runs
    // moved up over those that end between, and the rest end; a set begins at the byte if
    // begins. A set that begins where every set goes on, as at each byte that can begin a
    // match, moves none.
    struct Move {
        std::uint32_t dropped = 0;
        std::uint32_t kept = 0;
        bool begins = false;
        std::vector<Run> runs;
    };
    // The next state, -1 until built, and the change. A plain edge is built and leads to a
    // state that neither matches, ends the search nor idles, so most bytes take it in a tight
    // loop.
    struct Edge {
        std::int32_t next = -1;
        std::int32_t moves = -1;
        Change change = Change::none;
        bool plain = false;
    };

    void add_fixed_states();
    // Empties the cache but for the fixed states and s, whose number it returns.
    std::uint32_t restart_from(std::uint32_t s);
    static std::string key_of(const std::vector<Pc> &kernel, bool no_start);
    std::int32_t close(const std::vector<Pc> &kernel, bool initial, bool no_start, bool at_end,
                       std::vector<Pc> &closed);
    std::uint32_t add_state(std::vector<Pc> kernel, bool initial, bool no_start);
    std::int32_t end_match(std::uint32_t s);
    bool add_edge(std::uint32_t s, std::size_t edge, unsigned char c);
    static std::size_t kernel_sets(const State &state);
    // How the sets of a state with the given number go on, from the set each comes from,
    // earliest first; the set numbered sets begins at the byte.
    void set_change(Edge &edge, const std::vector<std::int32_t> &origins, std::size_t sets);
    void move(const Edge &edge, std::size_t pos);
    void move_sets(const Move &change, std::size_t pos);
    // Takes plain edges from state s at pos on; returns where it stopped, s the state there.
    std::size_t follow_plain_edges(const std::string &subject, std::size_t pos, std::uint32_t &s);

    const RegexProgram &program_;
    // The bound of the cache: the states of long patterns hold many positions.
    std::size_t max_memory_;
    std::size_t classes_ = 0;

    std::vector<State> states_;
    std::vector<Info> info_;
    // Per state and byte class.
    std::vector<Edge> edges_;
    std::vector<Move> moves_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::size_t memory_ = 0;
    std::uint32_t initial_ = 0;
    std::uint32_t idle_ = 0;
    bool given_up_ = false;

    // Scratch space of one search. The start positions of the live sets are those of starts_
    // from first_set_ on: sets that end first only move first_set_ on.
    std::vector<std::size_t> starts_;
    std::size_t first_set_ = 0;
    std::vector<bool> seen_;
    std::vector<Pc> stack_;
    std::vector<Pc> scratch_;
};

} // namespace Qor

#endif
