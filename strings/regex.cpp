#include "strings/regex.h"

#include "strings/bad_regex.h"
#include "strings/formatter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <memory_resource>
#include <stdexcept>
#include <utility>
#include <vector>

#include <algorithm>

namespace Qor {

namespace {

using Byte = unsigned char;

constexpr std::size_t npos = std::string::npos;
constexpr unsigned unbounded = 65535;
// Matching costs at least the code size times the subject length, so both the counts and the
// code that repetitions expand to are bounded, as in the common engines. Within the cap every
// jump fits its 16-bit offset.
constexpr unsigned max_repeat = 1000;
constexpr std::size_t max_code_size = 32767;
constexpr unsigned max_group = 65535;
constexpr std::size_t jump_size = 3;
// Threads at one instruction that began at one position have the same future: they can differ
// only in the groups they will report. Where neither does better, at most this many of them go
// on, or patterns with many groups in nested repetitions make every byte cost thousands of them.
constexpr unsigned max_alike = 8;
// Compilation recurses once per level of parentheses.
constexpr std::size_t max_nesting = 250;

// Length of the instruction with opcode op, or 0 for an invalid opcode.
std::size_t instruction_length(Byte op)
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

unsigned read_u16(const std::string &code, std::size_t at)
{
    return Byte(code[at]) | Byte(code[at + 1]) << 8;
}

// Where the jump at pc continues.
std::size_t jump_target(const std::string &code, std::size_t pc)
{
    return pc + jump_size + static_cast<std::int16_t>(read_u16(code, pc + 1));
}

bool fits_jump(long long offset)
{
    return offset >= std::numeric_limits<std::int16_t>::min() &&
           offset <= std::numeric_limits<std::int16_t>::max();
}

void put_u16(std::string &code, unsigned value)
{
    code += char(value & 0xFF);
    code += char(value >> 8 & 0xFF);
}

void put_jump(std::string &code, Regex::Instruction op, long long offset)
{
    code += char(op);
    put_u16(code, static_cast<std::uint16_t>(offset));
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether byte c passes the test instruction at pc.
bool passes(const std::string &code, std::size_t pc, Byte c)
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

// Where a thread that starts can get anywhere: the bytes a match can begin with, and what the
// code says up front.
class Starts {
public:
    Starts() = default;
    Starts(const std::string &code, const std::bitset<256> &first)
        : first_(first)
        , anywhere_(first.all())
    {
        // A thread that starts anywhere first passes GROUP_BEGIN 0; what follows may rule
        // out most start positions.
        if (code.size() > jump_size) {
            const Byte op = code[jump_size];
            anchored_ = op == Regex::MATCH_BEGIN;
            if (op == Regex::MATCH_CHAR)
                first_byte_ = Byte(code[jump_size + 1]);
        }
    }

    // The position just past the last byte is never a start.
    bool at(const std::string &subject, std::size_t pos) const
    {
        if (pos >= subject.size() || (anchored_ && pos > 0))
            return false;
        return first_[Byte(subject[pos])];
    }

    // The first start from pos on, or npos.
    std::size_t next(const std::string &subject, std::size_t pos) const
    {
        if (anchored_)
            return pos == 0 ? 0 : npos;
        if (first_byte_ >= 0)
            return subject.find(char(first_byte_), pos);
        if (!anywhere_)
            while (pos < subject.size() && !first_[Byte(subject[pos])])
                ++pos;
        return pos < subject.size() ? pos : npos;
    }

private:
    std::bitset<256> first_;
    bool anywhere_ = true;
    bool anchored_ = false;
    int first_byte_ = -1;
};

} // namespace

// Translates a pattern into byte code. Parentheses are paired by a scan of the whole pattern
// first, so their errors win over any error inside the pattern.
class Regex::Compiler {
public:
    explicit Compiler(const std::string &pattern)
        : pattern_(pattern)
    {}

    // The code of the whole pattern; groups receives the group count, group 0 included.
    std::string compile(std::uint32_t &groups)
    {
        pair_parentheses();
        std::string code = expression(0, pattern_.size(), 0, 0);
        groups = last_group_ + 1;
        return code;
    }

private:
    [[noreturn]] void fail(const char *message, std::size_t where) const
    {
        throw bad_regex(message, pattern_, pattern_.begin() + where);
    }

    void check_size(std::size_t size, std::size_t where) const
    {
        if (size > max_code_size)
            fail("pattern too large", where);
    }

    void check_jump(long long offset, std::size_t where) const
    {
        if (!fits_jump(offset))
            fail("pattern too large", where);
    }

    // The position just past the "]" closing the set that opens at open, or npos. The first
    // member may be "]" itself.
    std::size_t bracket_end(std::size_t open) const
    {
        std::size_t first = open + 1;
        if (first < pattern_.size() && pattern_[first] == '^')
            ++first;
        if (first >= pattern_.size())
            return npos;
        std::size_t close = pattern_.find(']', first + 1);
        return close == npos ? npos : close + 1;
    }

    void pair_parentheses()
    {
        close_.assign(pattern_.size(), npos);
        std::vector<std::size_t> open;
        std::size_t too_deep = npos;
        for (std::size_t i = 0; i < pattern_.size();) {
            char c = pattern_[i];
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '[') {
                i = bracket_end(i);
                if (i == npos)
                    break;
                continue;
            }
            if (c == '(') {
                open.push_back(i);
                if (open.size() > max_nesting && too_deep == npos)
                    too_deep = i;
            } else if (c == ')') {
                if (open.empty())
                    fail("unmatched ')'", i);
                close_[open.back()] = i;
                open.pop_back();
            }
            ++i;
        }
        if (!open.empty())
            fail("unmatched '('", open.back());
        if (too_deep != npos)
            fail("nesting too deep", too_deep);
    }

    // The alternatives of [begin, end) as ranges, split at the "|" outside groups and sets.
    std::vector<std::pair<std::size_t, std::size_t>> alternatives(std::size_t begin,
                                                                  std::size_t end) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> result;
        std::size_t start = begin;
        for (std::size_t i = begin; i < end;) {
            switch (pattern_[i]) {
            case '\\':
                i += 2;
                break;
            case '[':
                i = std::min(bracket_end(i), end);
                break;
            case '(':
                i = close_[i] + 1;
                break;
            case '|':
                result.emplace_back(start, i);
                start = ++i;
                break;
            default:
                ++i;
            }
        }
        result.emplace_back(start, end);
        return result;
    }

    // GROUP_BEGIN group, the alternatives of [begin, end), GROUP_END group; where is the
    // position errors about the whole expression point at.
    std::string expression(std::size_t begin, std::size_t end, unsigned group, std::size_t where)
    {
        std::vector<std::string> branches;
        std::size_t size = 0;
        for (auto [first, last] : alternatives(begin, end)) {
            branches.push_back(sequence(first, last));
            size += branches.back().size();
            check_size(size, where);
        }
        std::string body =
            branches.size() == 1 ? std::move(branches[0]) : alternation(branches, where);
        check_size(body.size() + 2 * jump_size, where);

        std::string code;
        code.reserve(body.size() + 2 * jump_size);
        code += char(GROUP_BEGIN);
        put_u16(code, group);
        code += body;
        code += char(GROUP_END);
        put_u16(code, group);
        return code;
    }

    // One ND_JUMP to each alternative but the first up front; each alternative but the last
    // jumps to the end.
    std::string alternation(const std::vector<std::string> &branches, std::size_t where) const
    {
        const long long k = static_cast<long long>(branches.size());
        long long total = 2 * jump_size * (k - 1);
        for (const std::string &branch : branches)
            total += branch.size();
        check_size(total, where);

        std::string code;
        code.reserve(total);
        long long before = 0;
        for (long long j = 0; j + 1 < k; ++j) {
            before += branches[j].size();
            long long offset = jump_size * (k - 1) + before;
            check_jump(offset, where);
            put_jump(code, ND_JUMP, offset);
        }
        long long after = total - 2 * jump_size * (k - 1);
        for (long long i = 0; i < k; ++i) {
            code += branches[i];
            after -= branches[i].size();
            if (i + 1 < k) {
                long long offset = after + jump_size * (k - 2 - i);
                check_jump(offset, where);
                put_jump(code, JUMP, offset);
            }
        }
        return code;
    }

    std::string sequence(std::size_t begin, std::size_t end)
    {
        std::string code;
        for (std::size_t pos = begin; pos < end;) {
            std::size_t atom_pos = pos;
            std::string code_of_atom = atom(pos, end);
            unsigned min = 1, max = 1;
            std::size_t quantifier_pos = pos;
            if (pos < end)
                quantifier(pos, end, min, max);
            std::string repeated = repeat(code_of_atom, min, max, quantifier_pos);
            check_size(code.size() + repeated.size(), atom_pos);
            code += repeated;
        }
        return code;
    }

    std::string atom(std::size_t &pos, std::size_t end)
    {
        const char c = pattern_[pos];
        switch (c) {
        case '(': {
            if (last_group_ == max_group)
                fail("too many groups", pos);
            std::size_t close = close_[pos];
            std::string code = expression(pos + 1, close, ++last_group_, pos);
            pos = close + 1;
            return code;
        }
        case '[':
            return bracket(pos);
        case '.':
            ++pos;
            return std::string(1, char(MATCH_ANY));
        case '^':
            ++pos;
            return std::string(1, char(MATCH_BEGIN));
        case '$':
            ++pos;
            return std::string(1, char(MATCH_END));
        case '\\':
            if (pos + 1 >= end)
                fail("stray backslash", pos);
            pos += 2;
            return {char(MATCH_CHAR), pattern_[pos - 1]};
        case ')':
        case '*':
        case '+':
        case '?':
        case '{':
        case '|':
        case '}':
            fail("invalid atom", pos);
        default:
            ++pos;
            return {char(MATCH_CHAR), c};
        }
    }

    std::string bracket(std::size_t &pos)
    {
        const std::size_t end = bracket_end(pos);
        if (end == npos)
            fail("unmatched '['", pos);
        std::size_t i = pos + 1;
        const bool negate = pattern_[i] == '^';
        if (negate)
            ++i;
        const std::size_t last = end - 1; // the closing "]"
        pos = end;

        struct Member {
            Byte low, high;
            bool range;
        };
        std::vector<Member> members;
        while (i < last) {
            Byte low = pattern_[i];
            if (i + 2 < last && pattern_[i + 1] == '-') {
                Byte high = pattern_[i + 2];
                i += 3;
                // Further "-x" extend the range from its start.
                while (i + 1 < last && pattern_[i] == '-') {
                    high = pattern_[i + 1];
                    i += 2;
                }
                members.push_back({low, high, true});
            } else {
                members.push_back({low, low, false});
                ++i;
            }
        }

        std::string code;
        if (negate)
            code += char(NEGATE);
        if (members.size() == 1 && !members[0].range) {
            code += char(MATCH_CHAR);
            code += char(members[0].low);
        } else if (members.size() == 1) {
            // A reversed range written alone matches nothing.
            code += char(MATCH_RANGE);
            code += char(members[0].low);
            code += char(members[0].high);
        } else {
            std::array<Byte, 32> mask{};
            for (const Member &member : members) {
                // Among several members a reversed range stands for its start only.
                unsigned high = std::max(member.low, member.high);
                for (unsigned b = member.low; b <= high; ++b)
                    mask[b >> 3] |= Byte(1u << (b & 7));
            }
            code += char(MATCH_MASK);
            code.append(mask.begin(), mask.end());
        }
        return code;
    }

    // Decimal digits, 0 when there are none; any value above max_repeat reads as max_repeat + 1.
    unsigned number(std::size_t &pos, std::size_t end) const
    {
        unsigned value = 0;
        for (; pos < end && is_digit(pattern_[pos]); ++pos)
            value = std::min(value * 10 + (pattern_[pos] - '0'), max_repeat + 1);
        return value;
    }

    // Reads the quantifier at pos, if there is one.
    void quantifier(std::size_t &pos, std::size_t end, unsigned &min, unsigned &max) const
    {
        switch (pattern_[pos]) {
        case '*':
            min = 0;
            max = unbounded;
            break;
        case '+':
            min = 1;
            max = unbounded;
            break;
        case '?':
            min = 0;
            max = 1;
            break;
        case '{': {
            const std::size_t open = pos++;
            min = number(pos, end);
            max = min;
            if (pos < end && pattern_[pos] == ',') {
                ++pos;
                max = pos < end && is_digit(pattern_[pos]) ? number(pos, end) : unbounded;
            }
            if (pos >= end || pattern_[pos] != '}' || max < min)
                fail("invalid bound", open);
            if (min > max_repeat || (max > max_repeat && max != unbounded))
                fail("repeat count too large", open);
            break;
        }
        default:
            return;
        }
        ++pos;
    }

    std::string repeat(const std::string &atom, unsigned min, unsigned max, std::size_t where) const
    {
        if (max == 0)
            return {};
        const long long step = atom.size() + jump_size;
        std::string code;
        if (max == unbounded) {
            const unsigned copies = std::max(min, 1u);
            const std::size_t size = copies * atom.size() + (min == 0 ? 2 : 1) * jump_size;
            check_size(size, where);
            check_jump(step, where);
            check_jump(-step, where);
            code.reserve(size);
            if (min == 0)
                put_jump(code, ND_JUMP, step);
            for (unsigned i = 0; i < copies; ++i)
                code += atom;
            put_jump(code, ND_JUMP, -step);
            return code;
        }
        const std::size_t optional = max - min;
        check_size(min * atom.size() + optional * step, where);
        if (optional > 0)
            check_jump(static_cast<long long>(optional) * step - jump_size, where);
        code.reserve(min * atom.size() + optional * step);
        for (unsigned i = 0; i < min; ++i)
            code += atom;
        for (std::size_t left = optional; left > 0; --left) {
            put_jump(code, ND_JUMP, static_cast<long long>(left) * step - jump_size);
            code += atom;
        }
        return code;
    }

    const std::string &pattern_;
    // For each "(" the position of its ")".
    std::vector<std::size_t> close_;
    unsigned last_group_ = 0;
};

// Finds where the leftmost-longest match lies, without groups, as a DFA built lazily from the
// byte code. A state is the ordered list of thread sets, one set per start position still in
// the race, earliest first, with every program position kept only in the earliest set that
// reaches it. Once a set reaches the end of the pattern, later sets and new starts stop, as in
// the matcher, so the last match seen is the leftmost-longest. The start position of each set
// is tracked beside the state, changing only where sets begin or drop out.
class Regex::Dfa {
public:
    enum class Outcome { none, found, too_large };

    // Guards the cache of a Dfa shared by the threads that match one Regex.
    std::mutex mutex;

    explicit Dfa(const std::string &code)
        : code_(code)
    {}

    // Whether the cache once outgrew its bound. Patterns that do so tend to do it again on
    // every long subject, so the searches that follow leave the cache alone.
    bool given_up() const { return given_up_.load(std::memory_order_acquire); }

    // Drops the cache for good; the mutex is held.
    void give_up()
    {
        states_ = {};
        info_ = {};
        next_ = {};
        moves_of_ = {};
        moves_ = {};
        ids_ = {};
        memory_ = 0;
        given_up_.store(true, std::memory_order_release);
    }

    Outcome search(const std::string &subject, const std::bitset<256> &first, std::size_t &begin,
                   std::size_t &end)
    {
        // Another search may have given up since the caller looked.
        if (given_up())
            return Outcome::too_large;
        if (classes_ == 0)
            prepare(first);
        const std::size_t size = subject.size();
        bool found = false;
        auto record = [&](std::uint32_t set, std::size_t pos) {
            begin = set < starts_.size() ? starts_[set] : pos;
            end = pos;
            found = true;
        };
        starts_.clear();
        std::uint32_t s = initial_;
        for (std::size_t pos = 0;;) {
            if (pos == size) {
                const std::int32_t set = end_match(s);
                if (set >= 0)
                    record(std::uint32_t(set), pos);
                break;
            }
            if (s == idle_) {
                pos = begins_.next(subject, pos);
                if (pos == npos)
                    break;
            }
            const Info info = info_[s];
            if (info.match >= 0)
                record(std::uint32_t(info.match), pos);
            if (info.dead)
                break;
            const std::size_t edge = std::size_t(s) * classes_ + class_of_[Byte(subject[pos])];
            if (next_[edge] < 0 && !add_edge(s, edge, Byte(subject[pos]))) {
                give_up();
                return Outcome::too_large;
            }
            if (moves_of_[edge] >= 0)
                move(moves_[std::size_t(moves_of_[edge])], pos);
            s = std::uint32_t(next_[edge]);
            ++pos;
        }
        return found ? Outcome::found : Outcome::none;
    }

private:
    using Pc = std::uint32_t;
    // Separates the sets of a state.
    static constexpr Pc mark = std::numeric_limits<Pc>::max();
    // A cache beyond this is dropped, and every search falls back to the matcher.
    static constexpr std::size_t max_memory = std::size_t(8) << 20;

    struct Info {
        std::int32_t match = -1; // the set that matches here, before the byte at pos
        bool dead = false;       // no thread left and none to start
    };

    struct State {
        std::vector<Pc> kernel; // sets of positions reached by consuming the last byte
        bool initial;           // at the start of the subject
        bool no_start;          // a match was seen: no thread starts any more
        std::vector<Pc> closed; // the sets run on to their byte tests, start set included
        std::int32_t end_match = -2; // the set that matches at the end; -2 not computed
    };

    void prepare(const std::bitset<256> &first)
    {
        begins_ = Starts(code_, first);
        split_classes();
        add_fixed_states();
    }

    void add_fixed_states()
    {
        initial_ = add_state({}, true, false);
        idle_ = add_state({}, false, false);
        ids_.emplace(key_of({}, false), idle_);
    }

    static std::string key_of(const std::vector<Pc> &kernel, bool no_start)
    {
        std::string key(reinterpret_cast<const char *>(kernel.data()), kernel.size() * sizeof(Pc));
        key += char(no_start);
        return key;
    }

    // Bytes that every test of the code treats alike share a column of the transition table.
    void split_classes()
    {
        class_of_.fill(0);
        classes_ = 1;
        for (std::size_t pc = 0; pc < code_.size(); pc += instruction_length(Byte(code_[pc]))) {
            const Byte op = code_[pc];
            if (op != MATCH_CHAR && op != MATCH_RANGE && op != MATCH_MASK)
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
    }

    // Where the thread at the byte test at pc goes on after byte c, or npos.
    std::size_t after(std::size_t pc, Byte c) const
    {
        const bool negate = Byte(code_[pc]) == NEGATE;
        const std::size_t test = pc + negate;
        if (passes(code_, test, c) == negate)
            return npos;
        return test + instruction_length(Byte(code_[test]));
    }

    // Runs the sets of kernel (and a starting thread unless no_start) on to their byte tests;
    // closed receives the sets, and the result is the first set to match, or -1.
    std::int32_t close(const std::vector<Pc> &kernel, bool initial, bool no_start, bool at_end,
                       std::vector<Pc> &closed)
    {
        seen_.assign(code_.size(), false);
        closed.clear();
        std::int32_t set = 0;
        auto run = [&](auto first, auto last) {
            stack_.assign(first, last);
            bool matched = false;
            while (!stack_.empty()) {
                const std::size_t pc = stack_.back();
                stack_.pop_back();
                if (pc >= code_.size() || seen_[pc])
                    continue;
                seen_[pc] = true;
                const Byte op = code_[pc];
                switch (op) {
                case JUMP:
                    stack_.push_back(Pc(jump_target(code_, pc)));
                    break;
                case ND_JUMP:
                    stack_.push_back(Pc(jump_target(code_, pc)));
                    stack_.push_back(Pc(pc + jump_size));
                    break;
                case GROUP_END:
                    if (read_u16(code_, pc + 1) == 0)
                        matched = true;
                    [[fallthrough]];
                case GROUP_BEGIN:
                    stack_.push_back(Pc(pc + jump_size));
                    break;
                case MATCH_BEGIN:
                    if (initial)
                        stack_.push_back(Pc(pc + 1));
                    break;
                case MATCH_END:
                    if (at_end)
                        stack_.push_back(Pc(pc + 1));
                    break;
                case NEGATE: {
                    const Byte next = code_[pc + 1];
                    if (next == MATCH_BEGIN || next == MATCH_END) {
                        if (!(next == MATCH_BEGIN ? initial : at_end))
                            stack_.push_back(Pc(pc + 2));
                        break;
                    }
                    closed.push_back(Pc(pc));
                    break;
                }
                default:
                    closed.push_back(Pc(pc));
                }
            }
            closed.push_back(mark);
            return matched;
        };
        for (auto first = kernel.begin(); first != kernel.end(); ++set) {
            auto last = std::find(first, kernel.end(), mark);
            if (run(first, last))
                return set;
            first = last + 1;
        }
        const Pc start = 0;
        if (!no_start && run(&start, &start + 1))
            return set;
        return -1;
    }

    std::uint32_t add_state(std::vector<Pc> kernel, bool initial, bool no_start)
    {
        State state{std::move(kernel), initial, no_start, {}};
        Info info;
        info.match = close(state.kernel, initial, no_start, false, state.closed);
        info.dead = (no_start || info.match >= 0) &&
                    std::all_of(state.closed.begin(), state.closed.end(),
                                [](Pc pc) { return pc == mark; });
        memory_ += (state.kernel.size() + state.closed.size()) * sizeof(Pc) +
                   classes_ * 2 * sizeof(std::int32_t) + sizeof(State);
        const auto id = std::uint32_t(states_.size());
        states_.push_back(std::move(state));
        info_.push_back(info);
        next_.resize(next_.size() + classes_, -1);
        moves_of_.resize(moves_of_.size() + classes_, -1);
        return id;
    }

    std::int32_t end_match(std::uint32_t s)
    {
        State &state = states_[s];
        if (state.end_match == -2)
            state.end_match = close(state.kernel, state.initial, true, true, scratch_);
        return state.end_match;
    }

    // Fills the transition of state s on byte c, which stands for its class; false when the
    // cache has grown too large.
    bool add_edge(std::uint32_t s, std::size_t edge, Byte c)
    {
        const State &state = states_[s];
        const bool no_start = state.no_start || info_[s].match >= 0;
        std::vector<Pc> kernel;
        std::vector<std::int32_t> origins;
        seen_.assign(code_.size(), false);
        std::int32_t set = 0;
        std::size_t set_begin = 0;
        for (Pc pc : state.closed) {
            if (pc == mark) {
                if (kernel.size() > set_begin) {
                    std::sort(kernel.begin() + set_begin, kernel.end());
                    kernel.push_back(mark);
                    set_begin = kernel.size();
                    origins.push_back(set);
                }
                ++set;
                continue;
            }
            const std::size_t next = after(pc, c);
            if (next < code_.size() && !seen_[next]) {
                seen_[next] = true;
                kernel.push_back(Pc(next));
            }
        }
        auto [it, added] = ids_.try_emplace(key_of(kernel, no_start), 0);
        if (added) {
            if (memory_ > max_memory)
                return false;
            it->second = add_state(std::move(kernel), false, no_start);
        }
        next_[edge] = std::int32_t(it->second);

        // Unchanged when every set goes on and none begins.
        bool identity = origins.size() == kernel_sets(states_[s]);
        for (std::size_t i = 0; identity && i < origins.size(); ++i)
            identity = origins[i] == std::int32_t(i);
        if (!identity) {
            moves_of_[edge] = std::int32_t(moves_.size());
            moves_.push_back(std::move(origins));
        }
        return true;
    }

    static std::size_t kernel_sets(const State &state)
    {
        return std::size_t(std::count(state.kernel.begin(), state.kernel.end(), mark));
    }

    void move(const std::vector<std::int32_t> &origins, std::size_t pos)
    {
        moved_.clear();
        for (std::int32_t set : origins)
            moved_.push_back(std::size_t(set) < starts_.size() ? starts_[std::size_t(set)] : pos);
        std::swap(starts_, moved_);
    }

    const std::string code_;
    Starts begins_;

    std::array<Byte, 256> class_of_{};
    std::size_t classes_ = 0;

    std::vector<State> states_;
    std::vector<Info> info_;
    // Per state and byte class: the next state, -1 until built, and the change to the sets'
    // start positions, an index into moves_ or -1 for none.
    std::vector<std::int32_t> next_;
    std::vector<std::int32_t> moves_of_;
    std::vector<std::vector<std::int32_t>> moves_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::size_t memory_ = 0;
    std::uint32_t initial_ = 0;
    std::uint32_t idle_ = 0;
    std::atomic<bool> given_up_{false};

    // Scratch space of one search.
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> moved_;
    std::vector<bool> seen_;
    std::vector<Pc> stack_;
    std::vector<Pc> scratch_;
};

// Runs the byte code over a subject as a set of threads advancing together byte by byte.
//
// Threads from every start position run in one pass: the best match has the earliest start,
// then the groups are compared one by one (matched before unmatched, earlier begin, later end).
// A thread that meets an ND_JUMP or parks for the next byte where another thread already
// stands is dropped when the other one does at least as well in every way the match can go
// on. That keeps the number of threads polynomial and ends loops whose body matches empty.
namespace {

// The bytes a match can begin with; all of them where a match may consume none or the code
// is too involved to tell.
std::bitset<256> first_bytes(const std::string &code)
{
    std::bitset<256> bytes;
    std::vector<bool> seen(code.size() + 1);
    std::vector<std::size_t> pending = {0};
    while (!pending.empty()) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (pc >= code.size())
            return bytes.set();
        if (seen[pc])
            continue;
        seen[pc] = true;
        const Byte op = code[pc];
        switch (op) {
        case Regex::JUMP:
            pending.push_back(jump_target(code, pc));
            break;
        case Regex::ND_JUMP:
            pending.push_back(jump_target(code, pc));
            pending.push_back(pc + jump_size);
            break;
        case Regex::GROUP_END:
            if (read_u16(code, pc + 1) == 0)
                return bytes.set();
            [[fallthrough]];
        case Regex::GROUP_BEGIN:
        case Regex::MATCH_BEGIN:
        case Regex::MATCH_END:
            // Anchors only rule threads out: what follows them is still needed.
            pending.push_back(pc + instruction_length(op));
            break;
        case Regex::MATCH_CHAR:
            bytes.set(Byte(code[pc + 1]));
            break;
        case Regex::MATCH_RANGE:
            for (unsigned c = Byte(code[pc + 1]); c <= Byte(code[pc + 2]); ++c)
                bytes.set(c);
            break;
        case Regex::MATCH_MASK:
            for (unsigned c = 0; c < 256; ++c)
                if (Byte(code[pc + 1 + (c >> 3)]) >> (c & 7) & 1)
                    bytes.set(c);
            break;
        default: // MATCH_ANY, NEGATE
            return bytes.set();
        }
    }
    return bytes;
}

} // namespace

class Regex::Matcher {
public:
    Matcher(const std::string &code, std::uint32_t groups, const std::bitset<256> &first,
            const std::string &subject)
        : code_(code)
        , groups_(groups)
        , subject_(subject)
        , starts_(code, first)
        , forks_(code.size(), &memory_)
        , parked_(code.size(), &memory_)
    {}

    // The groups of the best match that begins at begin, known to end at end.
    RegMatch run(std::size_t begin, std::size_t end)
    {
        current_.push_back({0, new_state()});
        for (std::size_t pos = begin; !current_.empty(); ++pos) {
            step(pos);
            std::swap(current_, next_);
            next_.clear();
            parked_.clear();
            if (pos == end)
                break;
        }
        return found_ ? result() : RegMatch();
    }

    RegMatch run()
    {
        const std::size_t size = subject_.size();
        if (size == 0)
            return {};
        for (std::size_t pos = 0;; ++pos) {
            if (current_.empty()) {
                if (found_)
                    break;
                pos = starts_.next(subject_, pos);
                if (pos == npos)
                    break;
            }
            if (!found_ && starts_.at(subject_, pos))
                current_.push_back({0, new_state()});
            step(pos);
            std::swap(current_, next_);
            next_.clear();
            parked_.clear();
            if (pos == size)
                break;
        }
        return found_ ? result() : RegMatch();
    }

private:
    using StateId = std::uint32_t;
    static constexpr StateId dead = std::numeric_limits<StateId>::max();

    // One group: begin is npos until the group begins, end is npos until it has matched.
    struct Slot {
        std::size_t begin = npos;
        std::size_t end = npos;
        bool matched() const { return end != npos; }
    };

    struct Thread {
        std::uint32_t pc;
        StateId state;
    };

    // Values listed per program position, for the current position in the subject only.
    class Records {
    public:
        // A thread may stand just past the last instruction.
        Records(std::size_t code_size, std::pmr::memory_resource *memory)
            : head_(code_size + 1, none, memory)
            , touched_(memory)
            , entries_(memory)
        {}

        template <typename F>
        bool any_of(std::size_t pc, F &&pred) const
        {
            for (std::uint32_t e = head_[pc]; e != none; e = entries_[e].next)
                if (pred(entries_[e].value))
                    return true;
            return false;
        }

        void add(std::size_t pc, std::uint32_t value)
        {
            if (head_[pc] == none)
                touched_.push_back(pc);
            entries_.push_back({value, head_[pc]});
            head_[pc] = static_cast<std::uint32_t>(entries_.size() - 1);
        }

        template <typename F>
        void clear(F &&each)
        {
            for (const Entry &entry : entries_)
                each(entry.value);
            for (std::size_t pc : touched_)
                head_[pc] = none;
            touched_.clear();
            entries_.clear();
        }

        void clear()
        {
            clear([](std::uint32_t) {});
        }

    private:
        static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
        struct Entry {
            std::uint32_t value;
            std::uint32_t next;
        };
        std::pmr::vector<std::uint32_t> head_;
        std::pmr::vector<std::size_t> touched_;
        std::pmr::vector<Entry> entries_;
    };

    // Nodes of one level of the state trees, width values a node, with reference counts.
    template <typename T>
    class Pool {
    public:
        Pool(std::size_t width, std::pmr::memory_resource *memory)
            : width_(width)
            , values_(memory)
            , refs_(memory)
            , free_(memory)
        {}

        T *operator[](std::uint32_t node) { return values_.data() + node * width_; }
        const T *operator[](std::uint32_t node) const { return values_.data() + node * width_; }
        std::uint32_t &refs(std::uint32_t node) { return refs_[node]; }

        // A node with one reference and its values unset. Pointers into the pool go stale.
        std::uint32_t allocate()
        {
            std::uint32_t node;
            if (!free_.empty()) {
                node = free_.back();
                free_.pop_back();
            } else {
                node = static_cast<std::uint32_t>(refs_.size());
                refs_.push_back(0);
                values_.resize(values_.size() + width_);
            }
            refs_[node] = 1;
            return node;
        }

        // Drops one reference; true when that was the last.
        bool release(std::uint32_t node)
        {
            if (--refs_[node] != 0)
                return false;
            free_.push_back(node);
            return true;
        }

    private:
        std::size_t width_;
        std::pmr::vector<T> values_;
        std::pmr::vector<std::uint32_t> refs_;
        std::pmr::vector<std::uint32_t> free_;
    };

    // The groups of a state form a tree of fixed depth: inner nodes of fan children and
    // leaves of fan slots (one leaf of all slots when they fit), shared between states and
    // copied along one path on a change. A change then costs the depth, not the number of
    // groups, and states compare by walking only the subtrees they do not share.
    static constexpr unsigned fan_bits = 4;
    static constexpr unsigned fan = 1u << fan_bits;

    static unsigned depth_for(std::uint32_t groups)
    {
        unsigned depth = 0;
        while ((std::uint64_t(fan) << (fan_bits * depth)) < groups)
            ++depth;
        return depth;
    }

    unsigned child_index(std::uint32_t g, unsigned level) const
    {
        return g >> (fan_bits * (depth_ - level)) & (fan - 1);
    }

    // Groups under one node at level.
    std::uint32_t span(unsigned level) const
    {
        return leaf_width_ << (fan_bits * (depth_ - level));
    }

    StateId empty_tree()
    {
        StateId node = leaves_.allocate();
        std::fill_n(leaves_[node], leaf_width_, Slot());
        for (unsigned level = depth_; level-- > 0;) {
            const StateId parent = inner_.allocate();
            std::fill_n(inner_[parent], fan, node);
            refs(node, level + 1) += fan - 1;
            node = parent;
        }
        return node;
    }

    std::uint32_t &refs(StateId node, unsigned level)
    {
        return level == depth_ ? leaves_.refs(node) : inner_.refs(node);
    }

    StateId new_state() { return share(empty_); }

    StateId share(StateId state)
    {
        ++refs(state, 0);
        return state;
    }

    void release(StateId state) { release(state, 0); }

    void release(StateId node, unsigned level)
    {
        if (level == depth_) {
            leaves_.release(node);
        } else if (inner_.release(node)) {
            for (unsigned i = 0; i < fan; ++i)
                release(inner_[node][i], level + 1);
        }
    }

    // The node itself when nothing else holds it, else a copy that takes its place.
    StateId own(StateId node, unsigned level)
    {
        if (refs(node, level) == 1)
            return node;
        --refs(node, level);
        if (level == depth_) {
            const StateId copy = leaves_.allocate();
            std::copy_n(leaves_[node], leaf_width_, leaves_[copy]);
            return copy;
        }
        const StateId copy = inner_.allocate();
        std::copy_n(inner_[node], fan, inner_[copy]);
        for (unsigned i = 0; i < fan; ++i)
            ++refs(inner_[copy][i], level + 1);
        return copy;
    }

    const Slot &slot(StateId state, std::uint32_t g) const
    {
        for (unsigned level = 0; level < depth_; ++level)
            state = inner_[state][child_index(g, level)];
        return leaves_[state][g & (fan - 1)];
    }

    // Group g of the state, which becomes the thread's own. The reference is good until
    // the next change.
    Slot &writable_slot(StateId &state, std::uint32_t g)
    {
        StateId node = state = own(state, 0);
        for (unsigned level = 0; level < depth_; ++level) {
            const std::size_t child = child_index(g, level);
            const StateId owned = own(inner_[node][child], level + 1);
            inner_[node][child] = owned;
            node = owned;
        }
        return leaves_[node][g & (fan - 1)];
    }

    enum class Verdict { undecided, yes, no };

    static Verdict verdict(bool yes) { return yes ? Verdict::yes : Verdict::no; }

    // Applies rule to count groups in order, up to the first that decides.
    template <typename Rule>
    static Verdict compare_slots(const Slot *x, const Slot *y, std::uint32_t count,
                                 const Rule &rule)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            if (const Verdict v = rule(x[i], y[i]); v != Verdict::undecided)
                return v;
        return Verdict::undecided;
    }

    // The same over the groups of states a and b, skipping the subtrees they share.
    template <typename Rule>
    Verdict compare(StateId a, StateId b, const Rule &rule, unsigned level = 0,
                    std::uint32_t first = 0) const
    {
        if (a == b)
            return Verdict::undecided;
        if (level == depth_)
            return compare_slots(leaves_[a], leaves_[b], std::min(leaf_width_, groups_ - first),
                                 rule);
        const std::uint32_t step = span(level + 1);
        for (std::uint32_t i = 0; i < fan && first + i * step < groups_; ++i) {
            const Verdict v =
                compare(inner_[a][i], inner_[b][i], rule, level + 1, first + i * step);
            if (v != Verdict::undecided)
                return v;
        }
        return Verdict::undecided;
    }

    // Whether a thread in state a does at least as well as one in state b, both at the same
    // instruction and position pos, however the match goes on. Groups compare in order, so
    // the first group that decides settles it.
    bool dominates(StateId a, StateId b, std::size_t pos) const
    {
        if (a == b)
            return true;
        // Group 0 is open in every running thread and began where the thread started; the
        // rule below finds equal begins undecided.
        const std::size_t a_begin = slot(a, 0).begin;
        const std::size_t b_begin = slot(b, 0).begin;
        if (a_begin != b_begin)
            return a_begin < b_begin;
        const auto rule = [pos](const Slot &x, const Slot &y) {
            if (x.matched() && y.matched()) {
                if (x.begin != y.begin)
                    return verdict(x.begin < y.begin);
                if (x.end != y.end)
                    return verdict(x.end > y.end);
            } else if (x.matched()) {
                // b's group can still match, beginning where it began or, if it has not
                // begun, anywhere from here on.
                return verdict(x.begin < std::min(y.begin, pos));
            } else if (y.matched()) {
                return Verdict::no;
            } else if (x.begin > y.begin) {
                // Both open: should the group end, the earlier begin wins; else they tie.
                return Verdict::no;
            }
            return Verdict::undecided;
        };
        // Most patterns have a few groups, all in one leaf.
        if (depth_ == 0)
            return compare_slots(leaves_[a] + 1, leaves_[b] + 1, groups_ - 1, rule) !=
                   Verdict::no;
        return compare(a, b, rule) != Verdict::no;
    }

    // Whether groups a beat groups b in the final comparison.
    bool better(StateId a, StateId b) const
    {
        return compare(a, b, [](const Slot &x, const Slot &y) {
                   if (x.matched() != y.matched())
                       return verdict(x.matched());
                   if (!x.matched())
                       return Verdict::undecided;
                   if (x.begin != y.begin)
                       return verdict(x.begin < y.begin);
                   if (x.end != y.end)
                       return verdict(x.end > y.end);
                   return Verdict::undecided;
               }) == Verdict::yes;
    }

    void offer(StateId state)
    {
        if (found_) {
            if (!better(state, best_))
                return;
            release(best_);
        }
        best_ = share(state);
        found_ = true;
    }

    // Records the thread at the ND_JUMP at pc, unless a thread that does as well was there.
    bool first_at_fork(std::size_t pc, StateId state, std::size_t pos)
    {
        unsigned alike = 0;
        const std::size_t begin = slot(state, 0).begin;
        if (forks_.any_of(pc, [&](StateId seen) {
                alike += slot(seen, 0).begin == begin;
                return dominates(seen, state, pos) || alike >= max_alike;
            }))
            return false;
        forks_.add(pc, share(state));
        return true;
    }

    // Queues the thread for the next position, keeping only the better of equal threads.
    void park(std::size_t pc, StateId state, std::size_t pos)
    {
        unsigned alike = 0;
        const std::size_t begin = slot(state, 0).begin;
        bool beaten = parked_.any_of(pc, [&](std::uint32_t index) {
            Thread &other = next_[index];
            if (other.state == dead)
                return false;
            if (dominates(other.state, state, pos))
                return true;
            if (dominates(state, other.state, pos)) {
                release(other.state);
                other.state = dead;
                return false;
            }
            return slot(other.state, 0).begin == begin && ++alike >= max_alike;
        });
        if (beaten) {
            release(state);
            return;
        }
        parked_.add(pc, static_cast<std::uint32_t>(next_.size()));
        next_.push_back({static_cast<std::uint32_t>(pc), state});
    }

    // Runs one thread until it consumes the byte at pos, parks or dies.
    void run_thread(Thread thread, std::size_t pos)
    {
        std::size_t pc = thread.pc;
        StateId state = thread.state;
        bool negate = false;
        const bool at_end = pos == subject_.size();
        for (;;) {
            if (pc >= code_.size()) {
                release(state);
                return;
            }
            const Byte op = code_[pc];
            switch (op) {
            case JUMP:
                pc = jump_target(code_, pc);
                break;
            case ND_JUMP:
                if (!first_at_fork(pc, state, pos)) {
                    release(state);
                    return;
                }
                stack_.push_back(
                    {static_cast<std::uint32_t>(jump_target(code_, pc)), share(state)});
                pc += jump_size;
                break;
            case GROUP_BEGIN: {
                const unsigned g = read_u16(code_, pc + 1);
                const Slot &group = slot(state, g);
                if (!group.matched() && group.begin != pos)
                    writable_slot(state, g).begin = pos;
                pc += jump_size;
                break;
            }
            case GROUP_END: {
                const unsigned g = read_u16(code_, pc + 1);
                if (!slot(state, g).matched()) {
                    writable_slot(state, g).end = pos;
                    if (g == 0)
                        offer(state);
                }
                pc += jump_size;
                break;
            }
            case NEGATE:
                negate = true;
                ++pc;
                break;
            case MATCH_BEGIN:
            case MATCH_END:
                if (((op == MATCH_BEGIN ? pos == 0 : at_end)) == negate) {
                    release(state);
                    return;
                }
                negate = false;
                ++pc;
                break;
            case MATCH_CHAR:
            case MATCH_RANGE:
            case MATCH_MASK:
            case MATCH_ANY:
                // Nothing is left to consume at the end, negated or not.
                if (at_end || passes(code_, pc, Byte(subject_[pos])) == negate)
                    release(state);
                else
                    park(pc + instruction_length(op), state, pos + 1);
                return;
            default:
                throw std::logic_error("invalid instruction in regex bytecode");
            }
        }
    }

    void step(std::size_t pos)
    {
        for (const Thread &thread : current_) {
            if (thread.state == dead)
                continue;
            if (found_ && slot(thread.state, 0).begin > slot(best_, 0).begin) {
                release(thread.state);
                continue;
            }
            stack_.push_back(thread);
            while (!stack_.empty()) {
                Thread next = stack_.back();
                stack_.pop_back();
                run_thread(next, pos);
            }
        }
        current_.clear();
        forks_.clear([this](StateId state) { release(state); });
    }

    RegMatch result() const
    {
        std::vector<RegMatch::Group> groups(groups_);
        for (std::uint32_t g = 0; g < groups_; ++g) {
            const Slot &best = slot(best_, g);
            if (!best.matched())
                continue;
            RegMatch::Group &group = groups[g];
            group.match = true;
            group.begin = best.begin;
            group.end = best.end;
            group.length = best.end - best.begin;
            group.str = subject_.substr(best.begin, best.end - best.begin);
        }
        return RegMatch(std::move(groups));
    }

    const std::string &code_;
    const std::uint32_t groups_;
    const std::string &subject_;
    const Starts starts_;

    // Most matches need no memory beyond this.
    std::array<std::byte, 4096> buffer_;
    std::pmr::monotonic_buffer_resource memory_{buffer_.data(), buffer_.size()};

    // The trees of group slots; a state is the root of its tree.
    const unsigned depth_ = depth_for(groups_);
    const std::uint32_t leaf_width_ = depth_ == 0 ? groups_ : fan;
    Pool<StateId> inner_{fan, &memory_};
    Pool<Slot> leaves_{leaf_width_, &memory_};
    // All groups unset, shared by every new thread.
    const StateId empty_ = empty_tree();

    std::pmr::vector<Thread> current_{&memory_};
    std::pmr::vector<Thread> next_{&memory_};
    std::pmr::vector<Thread> stack_{&memory_};
    Records forks_;
    Records parked_;

    StateId best_ = dead;
    bool found_ = false;
};

Regex::Regex(const std::string &pattern)
    : groups_(0)
{
    code_ = Compiler(pattern).compile(groups_);
    first_bytes_ = first_bytes(code_);
    dfa_ = std::make_shared<Dfa>(code_);
}

Regex::Regex(Regex &&other) noexcept
    : code_(std::exchange(other.code_, {}))
    , groups_(std::exchange(other.groups_, 0))
    , first_bytes_(other.first_bytes_)
    , dfa_(std::move(other.dfa_))
{}

Regex &Regex::operator=(Regex &&other) noexcept
{
    if (this != &other) {
        code_ = std::exchange(other.code_, {});
        groups_ = std::exchange(other.groups_, 0);
        first_bytes_ = other.first_bytes_;
        dfa_ = std::move(other.dfa_);
    }
    return *this;
}

// The DFA finds the match; the matcher, run from its start only, finds its groups. Without the
// cache the matcher searches the whole subject: a DFA built for one call alone would cost more.
RegMatch Regex::match(const std::string &subject) const
{
    if (subject.empty() || !dfa_)
        return {};
    if (dfa_->given_up())
        return Matcher(code_, groups_, first_bytes_, subject).run();
    std::unique_lock<std::mutex> lock(dfa_->mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return Matcher(code_, groups_, first_bytes_, subject).run();
    std::size_t begin = 0, end = 0;
    const Dfa::Outcome outcome = dfa_->search(subject, first_bytes_, begin, end);
    lock.unlock();
    switch (outcome) {
    case Dfa::Outcome::none:
        return {};
    case Dfa::Outcome::too_large:
        return Matcher(code_, groups_, first_bytes_, subject).run();
    case Dfa::Outcome::found:
        break;
    }
    if (groups_ == 1) {
        RegMatch::Group whole{true, begin, end, end - begin, subject.substr(begin, end - begin)};
        return RegMatch({std::move(whole)});
    }
    return Matcher(code_, groups_, first_bytes_, subject).run(begin, end);
}

bool Regex::cache_given_up() const
{
    return dfa_->given_up();
}

void Regex::give_up_cache() const
{
    const std::lock_guard<std::mutex> lock(dfa_->mutex);
    dfa_->give_up();
}

namespace {

std::string instruction_text(const std::string &code, std::size_t pc)
{
    const Byte op = code[pc];
    switch (op) {
    case Regex::JUMP:
    case Regex::ND_JUMP:
        return format(op == Regex::JUMP ? "JUMP %+d (%d)" : "ND_JUMP %+d (%d)",
                      static_cast<std::int16_t>(read_u16(code, pc + 1)), jump_target(code, pc));
    case Regex::GROUP_BEGIN:
        return format("GROUP_BEGIN %d", read_u16(code, pc + 1));
    case Regex::GROUP_END:
        return format("GROUP_END %d", read_u16(code, pc + 1));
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
        std::size_t length = instruction_length(op);
        std::string text;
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
        if (dump.size() > 9)
            listing += "\n" + std::string(15, ' ');
        listing += text + "\n";
        pc += length;
    }
    return listing;
}

} // namespace Qor
