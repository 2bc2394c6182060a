/*
 * Turns a pattern into a tree of nodes by recursive descent over offset ranges. A first scan
 * records in close_ where each group ends; the later steps use that table to step over or into
 * groups without searching again. Control then runs from expression to alternatives and sequence,
 * from there to atom and quantifier, and back to expression for a nested group. The readers that
 * take pos by reference leave it just past what they read, which is how sequence advances. Errors
 * leave by exception, carrying the offset they concern.
 */
#include "strings/regexparser.h"

#include "strings/bad_regex.h"
#include "strings/regex.h"

#include <array>

#include <algorithm>

namespace Qor {

namespace {

using Byte = unsigned char;

constexpr std::size_t npos = std::string::npos;
// Digits beyond this add nothing: the count is refused either way.
constexpr unsigned saturated = 1000000;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

RegexParser::Node test(std::size_t where, std::string code)
{
    return RegexParser::Node(RegexParser::Node::Kind::test, where, std::move(code));
}

} // namespace

void RegexParser::fail(const char *message, const std::string &pattern, std::size_t where)
{
    throw bad_regex(message, pattern, pattern.begin() + static_cast<std::ptrdiff_t>(where));
}

void RegexParser::fail(const char *message, std::size_t where) const
{
    fail(message, pattern_, where);
}

RegexParser::Node RegexParser::parse(std::uint32_t &groups)
{
    // Must come first: alternatives and atom read close_. The whole pattern is group 0 and does
    // not raise last_group_, hence the + 1 below. last_group_ is not reset here, so the numbering
    // holds for one call per parser.
    pair_parentheses();
    Node whole = expression(0, pattern_.size(), 0, 0);
    groups = last_group_ + 1;
    return whole;
}

// The position just past the "]" closing the set that opens at open, or npos. The first
// member may be "]" itself.
std::size_t RegexParser::bracket_end(std::size_t open) const
{
    std::size_t first = open + 1;
    if (first < pattern_.size() && pattern_[first] == '^')
        ++first;
    if (first >= pattern_.size())
        return npos;
    // The search starts after the first member: in "[]a]" it begins at offset 2, finds the "]" at
    // 3 and returns 4, while "[]" yields npos.
    const std::size_t close = pattern_.find(']', first + 1);
    return close == npos ? npos : close + 1;
}

void RegexParser::pair_parentheses()
{
    close_.assign(pattern_.size(), npos);
    std::vector<std::size_t> open;
    // Kept back until the scan is over, so that an unmatched parenthesis anywhere is reported
    // before excessive depth.
    std::size_t too_deep = npos;
    for (std::size_t i = 0; i < pattern_.size();) {
        const char c = pattern_[i];
        if (c == '\\') {
            // An escaped parenthesis or "[" has no meaning here. A backslash at the very end moves
            // i past the size, which ends the loop; atom reports it later.
            i += 2;
            continue;
        }
        if (c == '[') {
            i = bracket_end(i);
            // Nothing after an unclosed set can be paired. A "(" still open is then reported
            // below; otherwise bracket reports the set.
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
std::vector<std::pair<std::size_t, std::size_t>> RegexParser::alternatives(std::size_t begin,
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
            // An unclosed set gives npos, which min turns into the end of the range, leaving the
            // error to bracket.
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
    // The last range is added even when empty: "a|" gives two ranges and an empty pattern gives
    // one, so expression has at least one child to work with.
    result.emplace_back(start, end);
    return result;
}

RegexParser::Node RegexParser::expression(std::size_t begin, std::size_t end, unsigned group,
                                          std::size_t where)
{
    Node body(Node::Kind::alternation, where);
    for (auto [first, last] : alternatives(begin, end))
        body.children.push_back(sequence(first, last));
    Node result(Node::Kind::group, where);
    result.number = group;
    // A lone alternative hangs directly under the group, so an alternation node has two or more
    // children.
    if (body.children.size() == 1)
        result.children.push_back(std::move(body.children[0]));
    else
        result.children.push_back(std::move(body));
    return result;
}

RegexParser::Node RegexParser::sequence(std::size_t begin, std::size_t end)
{
    Node result(Node::Kind::sequence, begin);
    // Each byte is an atom at most; short sequences, the usual kind, then grow no more.
    result.children.reserve(std::min<std::size_t>(end - begin, 16));
    for (std::size_t pos = begin; pos < end;) {
        const std::size_t atom_pos = pos;
        Node part = atom(pos, end);
        unsigned min = 1, max = 1;
        const std::size_t quantifier_pos = pos;
        if (pos < end)
            quantifier(pos, end, min, max);
        // "a{1}" ends here and gives the same tree as "a". Only one quantifier is read per atom,
        // so the second "*" in "a**" reaches atom and fails there.
        if (min == 1 && max == 1) {
            result.children.push_back(std::move(part));
            continue;
        }
        Node repeated(Node::Kind::repeat, quantifier_pos);
        repeated.min = min;
        repeated.max = max;
        part.where = atom_pos;
        repeated.children.push_back(std::move(part));
        result.children.push_back(std::move(repeated));
    }
    return result;
}

RegexParser::Node RegexParser::atom(std::size_t &pos, std::size_t end)
{
    const char c = pattern_[pos];
    switch (c) {
    case '(': {
        if (last_group_ == max_group)
            fail("too many groups", pos);
        const std::size_t close = close_[pos];
        // The number is taken before the contents are parsed, so groups count by their "(": in
        // "((a)b)" the outer is 1 and the inner 2.
        Node group = expression(pos + 1, close, ++last_group_, pos);
        pos = close + 1;
        return group;
    }
    case '[':
        return bracket(pos);
    case '.':
        return test(pos++, std::string(1, char(Regex::MATCH_ANY)));
    case '^':
        return test(pos++, std::string(1, char(Regex::MATCH_BEGIN)));
    case '$':
        return test(pos++, std::string(1, char(Regex::MATCH_END)));
    case '\\':
        if (pos + 1 >= end)
            fail("stray backslash", pos);
        pos += 2;
        // An escape always means the next byte literally, so "\d" matches the letter d.
        return test(pos - 2, {char(Regex::MATCH_CHAR), pattern_[pos - 1]});
    case ')':
    case '*':
    case '+':
    case '?':
    case '{':
    case '|':
    case '}':
        // Does not return, so control cannot run on into the default case.
        fail("invalid atom", pos);
    default:
        return test(pos++, {char(Regex::MATCH_CHAR), c});
    }
}

RegexParser::Node RegexParser::bracket(std::size_t &pos)
{
    const std::size_t end = bracket_end(pos);
    if (end == npos)
        fail("unmatched '['", pos);
    const std::size_t where = pos;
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
        // Unsigned bytes make values above 127 sort after ASCII in ranges and index the mask
        // correctly.
        const Byte low = pattern_[i];
        // A "-" needs a member after it to form a range: "[a-]" holds "a" and "-", while "[a-c-e]"
        // becomes a single range from a to e.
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
        code += char(Regex::NEGATE);
    // There is at least one member, since bracket_end accepts a set only with one before its "]".
    if (members.size() == 1 && !members[0].range) {
        code += char(Regex::MATCH_CHAR);
        code += char(members[0].low);
    } else if (members.size() == 1) {
        // A reversed range written alone matches nothing.
        code += char(Regex::MATCH_RANGE);
        code += char(members[0].low);
        code += char(members[0].high);
    } else {
        // One bit per byte value: "a", 97, is bit 1 of byte 12.
        std::array<Byte, 32> mask{};
        for (const Member &member : members) {
            // Among several members a reversed range stands for its start only.
            const unsigned high = std::max(member.low, member.high);
            // The counter is wider than a byte, so that the loop can end when high is 255.
            for (unsigned b = member.low; b <= high; ++b)
                mask[b >> 3] |= Byte(1u << (b & 7));
        }
        code += char(Regex::MATCH_MASK);
        code.append(mask.begin(), mask.end());
    }
    return test(where, std::move(code));
}

// Decimal digits, 0 when there are none.
unsigned RegexParser::number(std::size_t &pos, std::size_t end) const
{
    unsigned value = 0;
    // Capping at each step keeps the product from overflowing, while the remaining digits are
    // still consumed.
    for (; pos < end && is_digit(pattern_[pos]); ++pos)
        value = std::min(value * 10 + unsigned(pattern_[pos] - '0'), saturated);
    return value;
}

// Reads the quantifier at pos, if there is one. An upper bound of 65535 stands for none.
void RegexParser::quantifier(std::size_t &pos, std::size_t end, unsigned &min, unsigned &max) const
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
        // A missing lower bound reads as 0, so "{,5}" means 0 to 5 and "{}" means exactly 0.
        min = number(pos, end);
        max = min;
        if (pos < end && pattern_[pos] == ',') {
            ++pos;
            max = pos < end && is_digit(pattern_[pos]) ? number(pos, end) : unbounded;
        }
        // This test precedes the size checks, so "{70000,}" fails as an invalid bound: its minimum
        // exceeds unbounded.
        if (pos >= end || pattern_[pos] != '}' || max < min)
            fail("invalid bound", open);
        // Counts that would wrap in 16 bits are refused rather than read as something else.
        if (max > unbounded)
            fail("repeat count too large", open);
        if (min > max_repeat || (max > max_repeat && max != unbounded))
            fail("repeat count too large", open);
        break;
    }
    default:
        // No quantifier: pos stays put and the caller's 1 and 1 stand.
        return;
    }
    ++pos;
}

} // namespace Qor
