#ifndef QOR_STRINGS_REGEXPROGRAM_H_
#define QOR_STRINGS_REGEXPROGRAM_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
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

    // Length of the instruction with opcode op, or 0 for an invalid opcode.
    static std::size_t instruction_length(Byte op);
    static unsigned read_u16(const std::string &code, std::size_t at);
    // Where the jump at pc continues.
    static std::size_t jump_target(const std::string &code, std::size_t pc);
    // Whether byte c passes the consuming test at pc (no NEGATE before it).
    static bool passes(const std::string &code, std::size_t pc, Byte c);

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
    bool consumes(std::size_t pc) const;
    // Where the consuming test at pc goes on after byte c, or npos when c fails it.
    std::size_t after(std::size_t pc, Byte c) const;
    // Whether the anchor at pc (MATCH_BEGIN or MATCH_END, NEGATE before one included) lets a
    // thread pass, and where it goes on.
    bool anchor_passes(std::size_t pc, Context context, std::size_t &next) const;

    // Whether threads from several places may meet at pc: a jump target or just past a test.
    bool is_join(std::size_t pc) const { return join_[pc]; }

    // Whether a thread at pc stands inside a copy of group g (past its GROUP_BEGIN, up to and
    // including its GROUP_END).
    bool inside(std::size_t pc, std::uint32_t g) const;
    // The groups of the copies around pc, innermost first.
    std::vector<std::uint32_t> enclosing(std::size_t pc) const;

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
