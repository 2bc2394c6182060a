#include "strings/regexprogram.h"

#include "strings/regex.h"

#include <utility>

namespace Qor {

std::size_t RegexProgram::instruction_length(Byte op)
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

unsigned RegexProgram::read_u16(const std::string &code, std::size_t at)
{
    return Byte(code[at]) | Byte(code[at + 1]) << 8;
}

std::size_t RegexProgram::jump_target(const std::string &code, std::size_t pc)
{
    return pc + jump_size + static_cast<std::int16_t>(read_u16(code, pc + 1));
}

bool RegexProgram::passes(const std::string &code, std::size_t pc, Byte c)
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

RegexProgram::RegexProgram(std::string code, std::uint32_t groups, std::vector<Piece> pieces)
    : code_(std::move(code))
    , groups_(groups)
    , pieces_(std::move(pieces))
{
    find_copies();
    find_joins();
    split_classes();
    find_first_bytes();
}

bool RegexProgram::consumes(std::size_t pc) const
{
    Byte o = op(pc);
    if (o == Regex::NEGATE)
        o = op(pc + 1);
    return o == Regex::MATCH_CHAR || o == Regex::MATCH_RANGE || o == Regex::MATCH_MASK ||
           o == Regex::MATCH_ANY;
}

std::size_t RegexProgram::after(std::size_t pc, Byte c) const
{
    const bool negate = op(pc) == Regex::NEGATE;
    const std::size_t test = pc + negate;
    if (passes(code_, test, c) == negate)
        return npos;
    return test + instruction_length(op(test));
}

bool RegexProgram::anchor_passes(std::size_t pc, Context context, std::size_t &next) const
{
    const bool negate = op(pc) == Regex::NEGATE;
    const std::size_t test = pc + negate;
    next = test + 1;
    return (op(test) == Regex::MATCH_BEGIN ? context.at_begin : context.at_end) != negate;
}

bool RegexProgram::inside(std::size_t pc, std::uint32_t g) const
{
    for (std::uint32_t c = innermost_[pc]; c != none; c = copies_[c].parent)
        if (copies_[c].group == g)
            return true;
    return false;
}

std::vector<std::uint32_t> RegexProgram::enclosing(std::size_t pc) const
{
    std::vector<std::uint32_t> groups;
    for (std::uint32_t c = innermost_[pc]; c != none; c = copies_[c].parent)
        groups.push_back(copies_[c].group);
    return groups;
}

void RegexProgram::find_copies()
{
    innermost_.assign(code_.size() + 1, none);
    std::vector<std::uint32_t> open;
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        const std::uint32_t around = open.empty() ? none : open.back();
        switch (op(pc)) {
        case Regex::GROUP_BEGIN:
            innermost_[pc] = around;
            open.push_back(static_cast<std::uint32_t>(copies_.size()));
            copies_.push_back({operand(pc), static_cast<std::uint32_t>(pc), 0, around});
            break;
        case Regex::GROUP_END:
            innermost_[pc] = around;
            copies_[around].end = static_cast<std::uint32_t>(pc);
            open.pop_back();
            break;
        default:
            innermost_[pc] = around;
        }
    }
}

void RegexProgram::find_joins()
{
    join_.assign(code_.size() + 1, false);
    join_[0] = true;
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        const Byte o = op(pc);
        if (o == Regex::JUMP || o == Regex::ND_JUMP)
            join_[jump_target(pc)] = true;
        else if (o != Regex::NEGATE && consumes(pc))
            join_[pc + instruction_length(o)] = true;
    }
}

void RegexProgram::split_classes()
{
    class_of_.fill(0);
    classes_ = 1;
    for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(op(pc))) {
        const Byte o = op(pc);
        if (o != Regex::MATCH_CHAR && o != Regex::MATCH_RANGE && o != Regex::MATCH_MASK)
            continue;
        std::array<int, 512> renumber;
        renumber.fill(-1);
        unsigned count = 0;
        for (unsigned b = 0; b < 256; ++b) {
            int &id = renumber[class_of_[b] * 2 + passes(code_, pc, Byte(b))];
            if (id < 0)
                id = int(count++);
            class_of_[b] = Byte(id);
        }
        classes_ = count;
    }
    for (unsigned b = 256; b-- > 0;)
        representative_[class_of_[b]] = Byte(b);
}

// The bytes a match can begin with: all of them where a match may consume none or the code is
// too involved to tell.
void RegexProgram::find_first_bytes()
{
    std::vector<bool> seen(code_.size() + 1);
    std::vector<std::size_t> pending = {0};
    bool all = false, empty_at_start = false;
    while (!pending.empty()) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (pc >= code_.size() || seen[pc])
            continue;
        seen[pc] = true;
        const Byte o = op(pc);
        switch (o) {
        case Regex::JUMP:
            pending.push_back(jump_target(pc));
            break;
        case Regex::ND_JUMP:
            pending.push_back(jump_target(pc));
            pending.push_back(pc + jump_size);
            break;
        case Regex::GROUP_END:
            if (operand(pc) == 0) {
                all = true;
                break;
            }
            [[fallthrough]];
        case Regex::GROUP_BEGIN:
        case Regex::MATCH_BEGIN:
        case Regex::MATCH_END:
            // Anchors only rule threads out: what follows them is still needed.
            pending.push_back(pc + instruction_length(o));
            break;
        case Regex::MATCH_CHAR:
            first_bytes_.set(Byte(code_[pc + 1]));
            break;
        case Regex::MATCH_RANGE:
            for (unsigned c = op(pc + 1); c <= op(pc + 2); ++c)
                first_bytes_.set(c);
            break;
        case Regex::MATCH_MASK:
            for (unsigned c = 0; c < 256; ++c)
                if (passes(code_, pc, Byte(c)))
                    first_bytes_.set(c);
            break;
        default: // MATCH_ANY, NEGATE
            all = true;
        }
    }
    if (all)
        first_bytes_.set();

    // At the start of a subject: does group 0 end before any byte is consumed?
    seen.assign(code_.size() + 1, false);
    pending = {0};
    const Context start{true, false};
    while (!pending.empty() && !empty_at_start) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (pc >= code_.size() || seen[pc])
            continue;
        seen[pc] = true;
        const Byte o = op(pc);
        std::size_t next;
        if (o == Regex::JUMP) {
            pending.push_back(jump_target(pc));
        } else if (o == Regex::ND_JUMP) {
            pending.push_back(jump_target(pc));
            pending.push_back(pc + jump_size);
        } else if (o == Regex::GROUP_END && operand(pc) == 0) {
            empty_at_start = true;
        } else if (o == Regex::GROUP_BEGIN || o == Regex::GROUP_END) {
            pending.push_back(pc + jump_size);
        } else if (!consumes(pc) && anchor_passes(pc, start, next)) {
            pending.push_back(next);
        }
    }
    matches_empty_at_start_ = empty_at_start;

    if (code_.size() > jump_size) {
        anchored_ = op(jump_size) == Regex::MATCH_BEGIN;
        if (op(jump_size) == Regex::MATCH_CHAR)
            first_byte_ = op(jump_size + 1);
    }
}

std::size_t RegexProgram::next_start(const std::string &subject, std::size_t pos) const
{
    if (anchored_)
        return pos == 0 && !subject.empty() ? 0 : npos;
    if (first_byte_ >= 0)
        return subject.find(char(first_byte_), pos);
    if (!first_bytes_.all())
        while (pos < subject.size() && !first_bytes_[Byte(subject[pos])])
            ++pos;
    return pos < subject.size() ? pos : npos;
}

} // namespace Qor
