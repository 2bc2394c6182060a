#ifndef QOR_STRINGS_TESTING_REGEXREFERENCE_H_
#define QOR_STRINGS_TESTING_REGEXREFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <algorithm>

namespace Qor::Testing {

// A regular-expression matcher that follows the rules of matching literally, to check the real
// one against: it compiles the pattern to byte code on its own and then tries every path of
// every thread from each start position, keeping the best groups of all that reach the end of
// group 0. Paths are explored depth first with a set of the states already seen (instruction,
// position and all groups), so loops that match the empty string end; nothing is merged or
// pruned, which makes it exponential, fit only for short patterns and subjects.
//
// It reads the dialect that RegexPatternMaker writes: literal bytes, "\" escapes, ".", "^",
// "$", bracket sets, groups, alternation and every form of quantifier.
class RegexReference {
public:
    struct Group {
        bool match = false;
        std::size_t begin = 0;
        std::size_t end = 0;

        bool operator==(const Group &) const = default;
        auto key() const { return std::tie(match, begin, end); }
        bool operator<(const Group &other) const { return key() < other.key(); }
    };
    using Groups = std::vector<Group>;

    explicit RegexReference(const std::string &pattern)
        : pattern_(pattern)
    {
        code_ = expression(0);
        if (pos_ != pattern_.size())
            throw std::invalid_argument("RegexReference: unexpected ')' in " + pattern_);
        groups_ = last_group_ + 1;
    }

    // The byte code, to compare with the listing of the real compiler.
    const std::string &code() const { return code_; }
    std::size_t groups() const { return groups_; }

    // Finds the groups of the match, or nothing when the subject does not match; false when
    // more than limit states of the threads would have to be tried.
    bool match(const std::string &subject, std::size_t limit, std::optional<Groups> &groups) const
    {
        groups.reset();
        std::size_t states = 0;
        for (std::size_t start = 0; start < subject.size(); ++start) {
            std::set<std::tuple<std::size_t, std::size_t, Groups>> seen;
            std::vector<std::tuple<std::size_t, std::size_t, Groups>> pending;
            pending.emplace_back(0, start, Groups(groups_));
            while (!pending.empty()) {
                // Every state taken counts, seen before or not, so that the limit bounds the
                // work.
                if (++states > limit)
                    return false;
                auto state = std::move(pending.back());
                pending.pop_back();
                if (!seen.insert(state).second)
                    continue;
                auto &[pc, pos, thread] = state;
                step(subject, pc, pos, thread, pending, groups);
            }
            if (groups)
                return true;
        }
        return true;
    }

    // Whether groups a are better than groups b: group by group from group 0, a matched group
    // beats an unmatched one, then the earlier begin wins, then the later end.
    static bool better(const Groups &a, const Groups &b)
    {
        for (std::size_t g = 0; g < a.size(); ++g) {
            if (a[g].match != b[g].match)
                return a[g].match;
            if (!a[g].match)
                continue;
            if (a[g].begin != b[g].begin)
                return a[g].begin < b[g].begin;
            if (a[g].end != b[g].end)
                return a[g].end > b[g].end;
        }
        return false;
    }

private:
    enum : unsigned char {
        JUMP = 1,
        ND_JUMP,
        GROUP_BEGIN,
        GROUP_END,
        NEGATE,
        MATCH_BEGIN,
        MATCH_END,
        MATCH_CHAR,
        MATCH_RANGE,
        MATCH_MASK,
        MATCH_ANY,
    };
    static constexpr unsigned unbounded = 65535;

    unsigned u16(std::size_t at) const
    {
        return static_cast<unsigned char>(code_[at]) | static_cast<unsigned char>(code_[at + 1])
                                                           << 8;
    }

    std::size_t target(std::size_t pc) const
    {
        return pc + 3 + static_cast<std::int16_t>(u16(pc + 1));
    }

    // Whether the test at pc accepts byte c, and the length of the test.
    bool test(std::size_t pc, unsigned char c, std::size_t &length) const
    {
        const auto byte = [&](std::size_t at) {
            return static_cast<unsigned char>(code_[at]);
        };
        switch (byte(pc)) {
        case MATCH_CHAR:
            length = 2;
            return c == byte(pc + 1);
        case MATCH_RANGE:
            length = 3;
            return byte(pc + 1) <= c && c <= byte(pc + 2);
        case MATCH_MASK:
            length = 33;
            return byte(pc + 1 + c / 8) >> (c % 8) & 1;
        default:
            length = 1;
            return true;
        }
    }

    // Runs one thread from pc until it consumes a byte, forks or ends.
    void step(const std::string &subject, std::size_t pc, std::size_t pos, Groups groups,
              std::vector<std::tuple<std::size_t, std::size_t, Groups>> &pending,
              std::optional<Groups> &best) const
    {
        bool negate = false;
        for (;;) {
            if (pc >= code_.size())
                return;
            const unsigned char op = code_[pc];
            switch (op) {
            case JUMP:
                pc = target(pc);
                break;
            case ND_JUMP:
                pending.emplace_back(target(pc), pos, groups);
                pc += 3;
                break;
            case GROUP_BEGIN:
                if (!groups[u16(pc + 1)].match)
                    groups[u16(pc + 1)].begin = pos;
                pc += 3;
                break;
            case GROUP_END: {
                const unsigned g = u16(pc + 1);
                if (!groups[g].match) {
                    groups[g].match = true;
                    groups[g].end = pos;
                    if (g == 0 && (!best || better(groups, *best)))
                        best = groups;
                }
                pc += 3;
                break;
            }
            case NEGATE:
                negate = true;
                ++pc;
                break;
            case MATCH_BEGIN:
            case MATCH_END:
                if ((op == MATCH_BEGIN ? pos == 0 : pos == subject.size()) == negate)
                    return;
                negate = false;
                ++pc;
                break;
            default: {
                if (pos == subject.size())
                    return;
                std::size_t length;
                if (test(pc, static_cast<unsigned char>(subject[pos]), length) == negate)
                    return;
                pending.emplace_back(pc + length, pos + 1, std::move(groups));
                return;
            }
            }
        }
    }

    // Compilation, as the rules of the dialect give it.

    static void put_u16(std::string &code, unsigned value)
    {
        code += static_cast<char>(value & 0xFF);
        code += static_cast<char>(value >> 8);
    }

    static std::string jump(unsigned char op, long offset)
    {
        std::string code(1, static_cast<char>(op));
        put_u16(code, static_cast<std::uint16_t>(offset));
        return code;
    }

    std::string expression(unsigned group)
    {
        std::vector<std::string> branches{sequence()};
        while (pos_ < pattern_.size() && pattern_[pos_] == '|') {
            ++pos_;
            branches.push_back(sequence());
        }
        std::string body;
        const long k = static_cast<long>(branches.size());
        long before = 0, total = 0;
        for (const std::string &b : branches)
            total += static_cast<long>(b.size());
        for (long j = 0; j + 1 < k; ++j) {
            before += static_cast<long>(branches[j].size());
            body += jump(ND_JUMP, 3 * (k - 1) + before);
        }
        long after = total;
        for (long i = 0; i < k; ++i) {
            body += branches[i];
            after -= static_cast<long>(branches[i].size());
            if (i + 1 < k)
                body += jump(JUMP, after + 3 * (k - 2 - i));
        }
        std::string code(1, static_cast<char>(GROUP_BEGIN));
        put_u16(code, group);
        code += body;
        code += static_cast<char>(GROUP_END);
        put_u16(code, group);
        return code;
    }

    std::string sequence()
    {
        std::string code;
        while (pos_ < pattern_.size() && pattern_[pos_] != '|' && pattern_[pos_] != ')') {
            const std::string a = atom();
            unsigned min = 1, max = 1;
            quantifier(min, max);
            code += repeat(a, min, max);
        }
        return code;
    }

    std::string atom()
    {
        const char c = pattern_[pos_++];
        switch (c) {
        case '(': {
            std::string code = expression(++last_group_);
            if (pos_ >= pattern_.size() || pattern_[pos_] != ')')
                throw std::invalid_argument("RegexReference: no ')' in " + pattern_);
            ++pos_;
            return code;
        }
        case '.':
            return std::string(1, static_cast<char>(MATCH_ANY));
        case '^':
            return std::string(1, static_cast<char>(MATCH_BEGIN));
        case '$':
            return std::string(1, static_cast<char>(MATCH_END));
        case '\\':
            return {static_cast<char>(MATCH_CHAR), pattern_[pos_++]};
        case '[':
            return bracket();
        default:
            return {static_cast<char>(MATCH_CHAR), c};
        }
    }

    std::string bracket()
    {
        std::string code;
        if (pattern_[pos_] == '^') {
            code += static_cast<char>(NEGATE);
            ++pos_;
        }
        const std::size_t close = pattern_.find(']', pos_ + 1);
        const std::string set = pattern_.substr(pos_, close - pos_);
        pos_ = close + 1;
        if (set.size() == 1)
            return code + static_cast<char>(MATCH_CHAR) + set;
        // A set written as one range, further "-x" extending it from its start.
        bool one_range = set.size() >= 3 && set.size() % 2 == 1;
        for (std::size_t i = 1; one_range && i < set.size(); i += 2)
            one_range = set[i] == '-';
        if (one_range)
            return code + static_cast<char>(MATCH_RANGE) + set[0] + set.back();
        std::string mask(32, '\0');
        for (std::size_t i = 0; i < set.size();) {
            unsigned low = static_cast<unsigned char>(set[i]), high = low;
            if (i + 2 < set.size() && set[i + 1] == '-') {
                high = static_cast<unsigned char>(set[i + 2]);
                i += 3;
                while (i + 1 < set.size() && set[i] == '-') {
                    high = static_cast<unsigned char>(set[i + 1]);
                    i += 2;
                }
            } else {
                ++i;
            }
            for (unsigned b = low; b <= std::max(low, high); ++b)
                mask[b / 8] = static_cast<char>(mask[b / 8] | 1 << (b % 8));
        }
        return code + static_cast<char>(MATCH_MASK) + mask;
    }

    unsigned number()
    {
        unsigned value = 0;
        while (pos_ < pattern_.size() && pattern_[pos_] >= '0' && pattern_[pos_] <= '9')
            value = (value * 10 + (pattern_[pos_++] - '0')) & 0xFFFF;
        return value;
    }

    void quantifier(unsigned &min, unsigned &max)
    {
        if (pos_ >= pattern_.size())
            return;
        switch (pattern_[pos_]) {
        case '*':
            min = 0, max = unbounded;
            break;
        case '+':
            min = 1, max = unbounded;
            break;
        case '?':
            min = 0, max = 1;
            break;
        case '{':
            ++pos_;
            min = max = number();
            if (pattern_[pos_] == ',') {
                ++pos_;
                max = pattern_[pos_] == '}' ? unbounded : number();
            }
            break;
        default:
            return;
        }
        ++pos_;
    }

    static std::string repeat(const std::string &a, unsigned min, unsigned max)
    {
        std::string code;
        const long step = static_cast<long>(a.size()) + 3;
        if (max == 0)
            return code;
        if (max == unbounded) {
            if (min == 0)
                code += jump(ND_JUMP, step);
            for (unsigned i = 0; i < std::max(min, 1u); ++i)
                code += a;
            return code + jump(ND_JUMP, -step);
        }
        for (unsigned i = 0; i < min; ++i)
            code += a;
        for (unsigned j = min; j < max; ++j)
            code += jump(ND_JUMP, static_cast<long>(max - j) * step - 3) + a;
        return code;
    }

    std::string pattern_;
    std::size_t pos_ = 0;
    unsigned last_group_ = 0;
    std::string code_;
    std::size_t groups_ = 0;
};

} // namespace Qor::Testing

#endif
