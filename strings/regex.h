#ifndef QOR_STRINGS_REGEX_H_
#define QOR_STRINGS_REGEX_H_

#include "strings/regmatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor {

class RegexMatcher;

// A regular expression over bytes, compiled once into a compact byte code.
//
// Dialect: alternation "|", groups "(...)", ".", the anchors "^" and "$" (start and end of the
// subject), bracket sets "[...]" and "[^...]" with ranges, "\" making the next byte literal, and
// the quantifiers "*", "+", "?", "{n}", "{n,}", "{n,m}", "{,m}" (an m of 65535 is no bound). A
// match is the leftmost one, and of those the longest; of the ways to match it, the groups are
// the best group by group (a group that matched, then the earlier begin, then the later end),
// and a group inside a repetition reports its first iteration.
//
// match() finds the match with a DFA built lazily and cached in the Regex, then the groups of
// that match with a second one; what both need to know of the code is worked out at the first
// match, so that a Regex that is built and dropped costs little more than its parse. The
// groups' states are built as far as the searches pay for them: where building the states that
// they need would cost more than following paths over the bytes searched so far, the searches
// follow paths, the states built kept, until the bytes searched pay for them; then the cache
// is built while its states fit, however many more they turn out to be than the estimate that
// the searches paid for, and a subject searched again is served from then on. A cache that
// outgrows its bound is emptied and built again. The searches go without a cache for a while
// where one search fills a cache that it emptied itself with nearly a state for every byte,
// where the bytes searched find their states in the groups' cache clearly less often than the
// states needed would fit in it, or where it filled without paying for its states; subjects as
// long as one that outgrew the groups' cache by itself, or that showed past the states it found
// again that its own would not fit, go without it for a while. Each such
// choice lasts as many bytes searched without the cache as it cost, twice as long each time
// another follows (up to 64 times), and as briefly as the first again once the searches show
// the cache serving; it is made from what searches did themselves, never from what others
// built meanwhile, so that none depends on how many threads search, and none lasts for good.
// One Regex, and its copies, serve several threads at once. All their searches share one cache
// per DFA, which they read without waiting for each other: a state that one search built
// serves every other, a missing one is built under a lock, which a search that builds many
// keeps while it does, and a full cache is replaced by a fresh one while the searches still in
// the old one finish, so that a pattern's caches keep to one bound however many threads search
// it. Searches that build nothing write nothing that other threads read: what they tell the
// caches waits in their working memory until it is worth telling. Each search works in memory
// of its own; up to eight are kept for later searches, while together they hold no more than
// the caches or 1 MiB, the larger, after every search that returns one, also where searches
// return theirs at once, in whatever order, and once the caches were emptied or given up, each
// only when small (1 MiB, and 512 bytes per byte of code). A search that throws, out of memory
// too, leaves the Regex and its copies whole: later searches find what they would have found
// without it. A moved-from Regex matches nothing.
class Regex {
public:
    enum Instruction : std::uint8_t {
        JUMP = 1,    // signed 16-bit offset
        ND_JUMP,     // signed 16-bit offset: fork
        GROUP_BEGIN, // unsigned 16-bit group number
        GROUP_END,   // unsigned 16-bit group number
        NEGATE,      // inverts the next test
        MATCH_BEGIN, // start of the subject
        MATCH_END,   // end of the subject
        MATCH_CHAR,  // one byte
        MATCH_RANGE, // low and high byte
        MATCH_MASK,  // 32-byte bit set
        MATCH_ANY,
    };

    // Throws bad_regex for a syntax error, for groups nested more than 250 deep ("nesting too
    // deep"), and for patterns whose code would be too large.
    explicit Regex(const std::string &pattern);

    Regex(const Regex &) = default;
    Regex &operator=(const Regex &) = default;
    Regex(Regex &&other) noexcept;
    Regex &operator=(Regex &&other) noexcept;
    ~Regex() = default;

    // The groups of the leftmost-longest match, or an empty RegMatch when there is none. An
    // empty match at the end of the subject is never reported: "$" finds nothing in "b", nor
    // "^$" or "a*" in "", where other libraries report an empty match.
    RegMatch match(const std::string &subject) const;

    // A listing of the byte code, one instruction a line.
    std::string disassemble() const;

private:
    // Lets the tests see whether a cache was given up, give the caches up, bound them, and see
    // what the matcher keeps.
    friend class RegexProbe;

    bool cache_given_up() const;
    void give_up_cache() const;
    // Makes the closures decide group by group beyond the given number of walks explored.
    void limit_exploration(std::size_t walks) const;
    // Bounds the caches to fewer bytes.
    void limit_caches(std::size_t bytes) const;
    // Groups looked for by following threads one at a time first (1), after the DFA (0, as
    // matches do), or not at all (-1).
    void search_paths(int order) const;

    // The automata that run the code, made at the first match.
    struct Lazy;
    const RegexMatcher &matcher() const;

    std::string code_;
    std::uint32_t groups_;
    // Copies of the Regex share it. Null once moved from.
    std::shared_ptr<Lazy> lazy_;
};

} // namespace Qor

#endif
