/*
 * Compiles a pattern to bytecode and matches subjects through a matcher that is built only when
 * first needed. The constructor keeps the code and the group count, and stores the pattern in the
 * shared Lazy. matcher() later compiles that pattern a second time to get the pieces the matcher
 * needs, and matching and the tuning calls all go through it. The disassembler reads the stored
 * bytecode alone and never builds a matcher.
 */
#include "strings/regex.h"

#include "strings/formatter.h"
#include "strings/regexcodegenerator.h"
#include "strings/regexmatcher.h"
#include "strings/regexparser.h"
#include "strings/regexprogram.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Qor {

struct Regex::Lazy {
    // The structure of the code, which only the matcher needs, is generated again from it.
    std::string pattern;
    // A once_flag can be neither copied nor moved; keeping it behind a pointer is what allows a
    // Regex to be moved.
    std::once_flag made;
    std::unique_ptr<const RegexMatcher> matcher;
};

Regex::Regex(const std::string &pattern)
    : groups_(0)
    , lazy_(std::make_shared<Lazy>())
{
    RegexParser::Node whole = RegexParser(pattern).parse(groups_);
    code_ = RegexCodeGenerator(pattern).generate(whole);
    lazy_->pattern = pattern;
}

// Needs a non-null lazy_, which a moved-from Regex no longer has.
const RegexMatcher &Regex::matcher() const
{
    // Threads that arrive during the first call wait for it to finish. If building throws, the
    // flag stays unset and the next call tries again.
    std::call_once(lazy_->made, [this] {
        std::uint32_t groups = 0;
        RegexParser::Node whole = RegexParser(lazy_->pattern).parse(groups);
        std::vector<RegexProgram::Piece> pieces;
        std::string code = RegexCodeGenerator(lazy_->pattern).generate(whole, &pieces);
        lazy_->matcher =
            std::make_unique<const RegexMatcher>(std::move(code), groups, std::move(pieces));
    });
    return *lazy_->matcher;
}

// Leaves the source empty: no code, no groups and a null lazy_. The exchange matters because a
// moved-from string has no specified content.
Regex::Regex(Regex &&other) noexcept
    : code_(std::exchange(other.code_, {}))
    , groups_(std::exchange(other.groups_, 0))
    , lazy_(std::move(other.lazy_))
{}

Regex &Regex::operator=(Regex &&other) noexcept
{
    if (this != &other) {
        code_ = std::exchange(other.code_, {});
        groups_ = std::exchange(other.groups_, 0);
        lazy_ = std::move(other.lazy_);
    }
    return *this;
}

RegMatch Regex::match(const std::string &subject) const
{
    // A moved-from Regex gives an empty result here instead of reaching matcher() with a null
    // pointer.
    if (!lazy_)
        return {};
    return matcher().match(subject);
}

bool Regex::cache_given_up() const
{
    return matcher().given_up();
}

// The setting is kept by the matcher, so this call builds one if none exists yet.
void Regex::give_up_cache() const
{
    matcher().give_up();
}

void Regex::limit_exploration(std::size_t walks) const
{
    matcher().limit_exploration(walks);
}

void Regex::limit_caches(std::size_t bytes) const
{
    matcher().limit_caches(bytes);
}

// Only the sign of the order counts: positive tries paths first, zero leaves the choice automatic,
// negative rules paths out.
void Regex::search_paths(int order) const
{
    matcher().choose_engines(order > 0    ? RegexMatcher::Engines::paths_first
                             : order == 0 ? RegexMatcher::Engines::automatic
                                          : RegexMatcher::Engines::no_paths);
}

namespace {

using Byte = unsigned char;

// The whole instruction must lie inside the code, since operands are read unchecked; disassemble
// tests the length first.
std::string instruction_text(const std::string &code, std::size_t pc)
{
    const Byte op = code[pc];
    switch (op) {
    case Regex::JUMP:
    case Regex::ND_JUMP:
        // The offset is stored as 16 unsigned bits and shown signed, so 0xFFFD prints as -3,
        // followed by the absolute target.
        return format(op == Regex::JUMP ? "JUMP %+d (%d)" : "ND_JUMP %+d (%d)",
                      static_cast<std::int16_t>(RegexProgram::read_u16(code, pc + 1)),
                      RegexProgram::jump_target(code, pc));
    case Regex::GROUP_BEGIN:
        return format("GROUP_BEGIN %d", RegexProgram::read_u16(code, pc + 1));
    case Regex::GROUP_END:
        return format("GROUP_END %d", RegexProgram::read_u16(code, pc + 1));
    case Regex::NEGATE:
        return "NEGATE";
    case Regex::MATCH_BEGIN:
        return "MATCH_BEGIN";
    case Regex::MATCH_END:
        return "MATCH_END";
    case Regex::MATCH_CHAR: {
        const Byte c = code[pc + 1];
        return c >= 32 && c <= 126 ? format("MATCH_CHAR '%c'", char(c))
                                   : format("MATCH_CHAR %d", unsigned(c));
    }
    case Regex::MATCH_RANGE:
        return format("MATCH_RANGE %d-%d", unsigned(Byte(code[pc + 1])),
                      unsigned(Byte(code[pc + 2])));
    case Regex::MATCH_MASK: {
        std::string text = "MATCH_MASK";
        // 32 bytes hold 256 bits, one for each value of a byte.
        for (std::size_t i = 1; i <= 32; ++i)
            text += format(" %02X", unsigned(Byte(code[pc + i])));
        return text;
    }
    default: // MATCH_ANY
        return "MATCH_ANY";
    }
}

} // namespace

std::string Regex::disassemble() const
{
    std::string listing;
    for (std::size_t pc = 0; pc < code_.size();) {
        const Byte op = code_[pc];
        std::size_t length = RegexProgram::instruction_length(op);
        std::string text;
        // An unknown opcode or a truncated instruction is listed as a single byte, so the loop
        // still advances and ends.
        if (length == 0 || pc + length > code_.size()) {
            length = 1;
            text = format("UNKNOWN %d", unsigned(op));
        } else {
            text = instruction_text(code_, pc);
        }
        std::string dump;
        for (std::size_t i = 0; i < length; ++i)
            dump += format(" %02X", unsigned(Byte(code_[pc + i])));
        listing += format("%3d:%-9s  ", pc, dump);
        // Three bytes fill the 9-column dump. A longer one pushes the text to a new line, indented
        // by 3 + 1 + 9 + 2 = 15 columns to line up with the others.
        if (dump.size() > 9)
            listing += "\n" + std::string(15, ' ');
        listing += text + "\n";
        pc += length;
    }
    return listing;
}

} // namespace Qor
