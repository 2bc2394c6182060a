#ifndef QOR_STRINGS_REGEX_H_
#define QOR_STRINGS_REGEX_H_

#include "strings/regmatch.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor {

// A regular expression over bytes, compiled once into a compact byte code.
//
// Dialect: alternation "|", groups "(...)", ".", the anchors "^" and "$" (start and end of the
// subject), bracket sets "[...]" and "[^...]" with ranges, "\" making the next byte literal, and
// the quantifiers "*", "+", "?", "{n}", "{n,}", "{n,m}", "{,m}". A match is the leftmost one,
// and of those the longest; groups inside a repetition report their first iteration.
//
// match() finds the match with a DFA built lazily and cached in the Regex, then the groups of
// that match alone. One Regex serves several threads at once: the cache is locked while in use,
// and a thread that finds it busy, or a Regex whose cache once outgrew its bound, runs the
// thread matcher over the whole subject instead. A moved-from Regex matches nothing.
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

    // Throws bad_regex for a syntax error, and for patterns whose code would be too large.
    explicit Regex(const std::string &pattern);

    Regex(const Regex &) = default;
    Regex &operator=(const Regex &) = default;
    Regex(Regex &&other) noexcept;
    Regex &operator=(Regex &&other) noexcept;
    ~Regex() = default;

    // The groups of the leftmost-longest match, or an empty RegMatch when there is none.
    RegMatch match(const std::string &subject) const;

    // A listing of the byte code, one instruction a line.
    std::string disassemble() const;

private:
    class Compiler;
    class Dfa;
    class Matcher;
    // Lets the tests see whether the cache outgrew its bound, and give it up as if it had.
    friend class RegexProbe;

    bool cache_given_up() const;
    void give_up_cache() const;

    std::string code_;
    std::uint32_t groups_;
    // The bytes a match can begin with, so that the search skips to them.
    std::bitset<256> first_bytes_;
    // Built as matches need it; copies of the Regex share it. Null once moved from.
    std::shared_ptr<Dfa> dfa_;
};

} // namespace Qor

#endif
