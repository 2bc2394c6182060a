#ifndef QOR_STRINGS_REGEXPROGRAM_H_
#define QOR_STRINGS_REGEXPROGRAM_H_

#include "strings/regex.h"
#include "strings/regexgroupsets.h"
#include "strings/regmatch.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Qor {

// The byte code of a Regex with what the automata that run it need to know of it: how to read
// each instruction, where jumps lead, which copies of which groups enclose an instruction, the
// classes of bytes that every test treats alike and where a match can begin.
class RegexProgram {
public:
    using Byte = unsigned char;
    static constexpr std::size_t npos = std::string::npos;
    static constexpr std::size_t jump_size = 3;

    // One part of the code as the pattern built it: a test or anchor, a group, a sequence, an
    // alternation, or a repetition with each copy of its atom as a child (the last copy is the
    // loop body of an unbounded repetition).
    struct Piece {
        enum class Kind : std::uint8_t { test, anchor, group, sequence, alternation, repeat };
        Kind kind = Kind::sequence;
        std::uint32_t begin = 0; // the code of the piece, [begin, end)
        std::uint32_t end = 0;
        std::uint32_t group = 0; // group: its number
        std::uint32_t min = 1;   // repeat: the bounds, max 65535 for none
        std::uint32_t max = 1;
        // The groups within the piece, its own included: [first_group, end_group).
        std::uint32_t first_group = 0;
        std::uint32_t end_group = 0;
        std::vector<std::uint32_t> children;
    };
    static constexpr std::uint32_t unbounded = 65535;

    // Where a thread stands at one position of the subject, which decides the anchors.
    struct Context {
        bool at_begin = false;
        bool at_end = false;
    };

    // The match whose group g spans span_of(g), a std::pair of its begin and end, the end npos
    // where the group did not match. The texts are made in the order of the groups, the order
    // in which they are freed: made in another, each text freed next to the top of the heap
    // can hand memory back to the system, which the next match asks for again.
    template <typename SpanOf>
    static RegMatch match_of(const std::string &subject, std::uint32_t groups, SpanOf &&span_of)
    {
        std::vector<RegMatch::Group> result;
        result.reserve(groups);
        for (std::uint32_t g = 0; g < groups; ++g) {
            RegMatch::Group &group = result.emplace_back();
            const auto [begin, end] = span_of(g);
            if (end != npos) {
                group.match = true;
                group.begin = begin;
                group.end = end;
                group.length = end - begin;
                group.str.assign(subject, begin, group.length);
            }
        }
        return RegMatch(std::move(result));
    }

    // Length of the instruction with opcode op, or 0 for an invalid opcode.
    static std::size_t instruction_length(Byte op)
    {
        switch (op) {
        case Regex::JUMP:
        case Regex::ND_JUMP:
        case Regex::GROUP_BEGIN:
        case Regex::GROUP_END:
        case Regex::MATCH_RANGE:
            return 3;
        case Regex::NEGATE:
        case Regex::MATCH_BEGIN:
        case Regex::MATCH_END:
        case Regex::MATCH_ANY:
            return 1;
        case Regex::MATCH_CHAR:
            return 2;
        case Regex::MATCH_MASK:
            return 33;
        default:
            return 0;
        }
    }
    static unsigned read_u16(const std::string &code, std::size_t at)
    {
        return Byte(code[at]) | Byte(code[at + 1]) << 8;
    }
    // Where the jump at pc continues.
    static std::size_t jump_target(const std::string &code, std::size_t pc)
    {
        return pc + jump_size + static_cast<std::int16_t>(read_u16(code, pc + 1));
    }
    // Whether byte c passes the consuming test at pc (no NEGATE before it).
    static bool passes(const std::string &code, std::size_t pc, Byte c)
    {
        switch (Byte(code[pc])) {
        case Regex::MATCH_CHAR:
            return Byte(code[pc + 1]) == c;
        case Regex::MATCH_RANGE:
            return Byte(code[pc + 1]) <= c && c <= Byte(code[pc + 2]);
        case Regex::MATCH_MASK:
            return Byte(code[pc + 1 + (c >> 3)]) >> (c & 7) & 1;
        default: // MATCH_ANY
            return true;
        }
    }

    // pieces describe the code, the whole pattern (group 0) last.
    RegexProgram(std::string code, std::uint32_t groups, std::vector<Piece> pieces);

    const std::string &code() const { return code_; }
    std::size_t size() const { return code_.size(); }
    std::uint32_t groups() const { return groups_; }
    const std::vector<Piece> &pieces() const { return pieces_; }
    const Piece &piece(std::uint32_t i) const { return pieces_[i]; }
    std::uint32_t root() const { return std::uint32_t(pieces_.size() - 1); }

    Byte op(std::size_t pc) const { return static_cast<Byte>(code_[pc]); }
    unsigned operand(std::size_t pc) const { return read_u16(code_, pc + 1); }
    std::size_t jump_target(std::size_t pc) const { return jump_target(code_, pc); }

    // Whether pc is a consuming test, NEGATE before one included.
    bool consumes(std::size_t pc) const
    {
        Byte o = op(pc);
        if (o == Regex::NEGATE)
            o = op(pc + 1);
        return o >= Regex::MATCH_CHAR;
    }
    // Where the consuming test at pc goes on after byte c, or npos when c fails it.
    std::size_t after(std::size_t pc, Byte c) const
    {
        const bool negate = op(pc) == Regex::NEGATE;
        const std::size_t test = pc + negate;
        if (passes(code_, test, c) == negate)
            return npos;
        return test + instruction_length(op(test));
    }
    // Whether the anchor at pc (MATCH_BEGIN or MATCH_END, NEGATE before one included) lets a
    // thread pass, and where it goes on.
    bool anchor_passes(std::size_t pc, Context context, std::size_t &next) const
    {
        const bool negate = op(pc) == Regex::NEGATE;
        const std::size_t test = pc + negate;
        next = test + 1;
        return (op(test) == Regex::MATCH_BEGIN ? context.at_begin : context.at_end) != negate;
    }

    // Whether threads from several places may meet at pc: a jump target or just past a test.
    bool is_join(std::size_t pc) const { return join_[pc]; }
    // Whether threads that followed different forks meet at pc, or a loop begins there: the
    // target of a jump back, or of several jumps.
    bool is_meeting(std::size_t pc) const { return meeting_[pc]; }

    // Whether a thread at pc stands inside a copy of group g (past its GROUP_BEGIN, up to and
    // including its GROUP_END).
    bool inside(std::size_t pc, std::uint32_t g) const;
    // Calls f with the group of each copy around pc, innermost first.
    template <typename F>
    void for_each_enclosing(std::size_t pc, F &&f) const
    {
        for (std::uint32_t c = innermost_[pc]; c != none; c = copies_[c].parent)
            f(copies_[c].group);
    }

    // The groups whose GROUP_BEGIN a thread at pc can reach, consuming bytes or not, and
    // without consuming any. Sets of group_sets(); anchors are taken to pass.
    RegexGroupSets::Set begins_ahead(std::size_t pc) const { return begins_ahead_[pc]; }
    RegexGroupSets::Set begins_here(std::size_t pc) const { return begins_here_[pc]; }
    const RegexGroupSets &group_sets() const { return group_sets_; }
    // Whether a thread at pc, inside a copy of group g, can consume a byte before that copy
    // ends.
    bool consumes_before_end(std::size_t pc, std::uint32_t g) const
    {
        if (g == 0)
            return consuming_[root_copy_][pc];
        return consumes_before_end_of(pc, g);
    }

    // What makes one branch of the ND_JUMP at pc end with better groups than the other, group
    // by group: for a group open in a thread, that it can still consume within the group; for
    // a group not begun, that it can begin the group (without consuming first, or at all).
    struct Choice {
        enum class Kind : std::uint8_t {
            consume, // group open, and a byte left: the branch that consumes wins
            here,    // group not begun: the branch that can begin it without consuming wins
            ahead,   // group not begun and a byte left: the branch that can begin it wins
        };
        std::uint32_t group;
        Kind kind;
        bool target; // the jump target wins, else the next instruction
    };
    // The first choices of the ND_JUMP at pc in the order of their groups; complete receives
    // whether they are all.
    const Choice *choices(std::size_t pc, std::size_t &count, bool &complete) const
    {
        const Fork &fork = forks_[fork_of_[pc]];
        count = fork.count;
        complete = fork.complete;
        return choices_.data() + fork.first;
    }

    // Bytes that every test treats alike share a class.
    const std::array<Byte, 256> &class_of() const { return class_of_; }
    std::size_t classes() const { return classes_; }
    // A byte of each class.
    Byte representative(std::size_t byte_class) const { return representative_[byte_class]; }

    // The bytes a match can begin with; all of them where a match may consume none.
    const std::bitset<256> &first_bytes() const { return first_bytes_; }
    // Whether every match begins at the start of the subject.
    bool anchored() const { return anchored_; }
    // Whether a non-empty subject always matches at its start.
    bool matches_empty_at_start() const { return matches_empty_at_start_; }
    // The first start from pos on where a match may begin, or npos. The position just past the
    // last byte is never a start.
    std::size_t next_start(const std::string &subject, std::size_t pos) const;

private:
    // One copy of a group in the code.
    struct Copy {
        std::uint32_t group;
        std::uint32_t begin;  // its GROUP_BEGIN
        std::uint32_t end;    // its GROUP_END
        std::uint32_t parent; // the copy around it, or none
    };
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    void find_copies();
    void find_choices();
    bool consumes_before_end_of(std::size_t pc, std::uint32_t g) const;
    void find_reachable_groups();
    void find_consuming_copies();
    void find_joins();
    void split_classes();
    void find_first_bytes();

    std::string code_;
    std::uint32_t groups_;
    std::vector<Piece> pieces_;
    std::vector<Copy> copies_;
    // The innermost copy enclosing each pc, or none.
    std::vector<std::uint32_t> innermost_;
    std::vector<bool> join_;
    std::vector<bool> meeting_;
    // The pc of every instruction, in order.
    std::vector<std::uint32_t> instructions_;
    RegexGroupSets group_sets_;
    std::vector<RegexGroupSets::Set> begins_ahead_;
    std::vector<RegexGroupSets::Set> begins_here_;
    // Per copy, from its begin: whether a byte can be consumed before it ends.
    std::vector<std::vector<bool>> consuming_;
    std::uint32_t root_copy_ = 0;
    struct Fork {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        bool complete = true;
    };
    std::vector<std::uint32_t> fork_of_;
    std::vector<Fork> forks_;
    std::vector<Choice> choices_;
    std::array<Byte, 256> class_of_{};
    std::array<Byte, 256> representative_{};
    std::size_t classes_ = 0;
    std::bitset<256> first_bytes_;
    bool anchored_ = false;
    bool matches_empty_at_start_ = false;
    int first_byte_ = -1;
};

} // namespace Qor

#endif
