#include "strings/bad_regex.h"
#include "strings/regex.h"
#include "strings/testing/allocationhooks.h"
#include "strings/testing/regexkeepschedule.h"
#include "strings/testing/regexpatternmaker.h"
#include "strings/testing/regexprobe.h"
#include "strings/testing/regexreference.h"
#include "strings/testing/regexworkloads.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Qor::bad_regex;
using Qor::Regex;
using Qor::RegMatch;
using Qor::Testing::AllocationHooks;
using Qor::Testing::RegexReference;

const char *const type_pattern = "^(void|float|int|bool|[ib]?vec[234]|mat[234](x[234])?|"
                                 "sampler((1D|2D|Cube)(Array)?(Shadow)?|3D))$";
const char *const identifier_pattern = "^[a-zA-Z_][a-zA-Z0-9_]*$";
const char *const driver_error_pattern =
    "^(([0-9]+)\\(([0-9]+)\\) :|ERROR: ([0-9]+):([0-9]+):) (.*)$";
const char *const logo_pattern = "<text x=\"([0-9]+)\" y=\"([0-9]+)\">([^<]+)</text>";

// "begin-end" per group, "-" for a group without a match; nullopt when nothing matched. Also
// checks that each group's length and text agree with its offsets.
std::optional<std::string> describe(const RegMatch &m, const std::string &subject)
{
    if (m.empty())
        return std::nullopt;
    std::string text;
    for (const RegMatch::Group &g : m) {
        if (!text.empty())
            text += ' ';
        if (!g.match) {
            EXPECT_TRUE(g.str.empty());
            text += '-';
            continue;
        }
        EXPECT_EQ(g.length, g.end - g.begin);
        EXPECT_EQ(g.str, subject.substr(g.begin, g.end - g.begin));
        text += std::to_string(g.begin) + '-' + std::to_string(g.end);
    }
    return text;
}

using Engine = Qor::RegexProbe::Engine;

// Also checks that the path search and the threads run byte by byte come to the same result.
std::optional<std::string> match(const std::string &pattern, const std::string &subject)
{
    std::optional<std::string> result = describe(Regex(pattern).match(subject), subject);
    for (Engine engine : {Engine::paths, Engine::threads})
        EXPECT_EQ(describe(Qor::RegexProbe::with(pattern, engine).match(subject), subject), result)
            << "pattern '" << pattern << "' with engine " << int(engine);
    return result;
}

std::string error_of(const std::string &pattern)
{
    try {
        Regex re(pattern);
    } catch (const bad_regex &e) {
        return e.what();
    }
    return "no error";
}

TEST(Regex, DisassemblesTheByteCode)
{
    EXPECT_EQ(Regex("a(b|c)*").disassemble(), "  0: 03 00 00  GROUP_BEGIN 0\n"
                                              "  3: 08 61     MATCH_CHAR 'a'\n"
                                              "  5: 02 13 00  ND_JUMP +19 (27)\n"
                                              "  8: 03 01 00  GROUP_BEGIN 1\n"
                                              " 11: 02 05 00  ND_JUMP +5 (19)\n"
                                              " 14: 08 62     MATCH_CHAR 'b'\n"
                                              " 16: 01 02 00  JUMP +2 (21)\n"
                                              " 19: 08 63     MATCH_CHAR 'c'\n"
                                              " 21: 04 01 00  GROUP_END 1\n"
                                              " 24: 02 ED FF  ND_JUMP -19 (8)\n"
                                              " 27: 04 00 00  GROUP_END 0\n");
    EXPECT_EQ(Regex("").disassemble(), "  0: 03 00 00  GROUP_BEGIN 0\n"
                                       "  3: 04 00 00  GROUP_END 0\n");
    EXPECT_EQ(Regex("^a|[b-d]+|c").disassemble(), "  0: 03 00 00  GROUP_BEGIN 0\n"
                                                  "  3: 02 09 00  ND_JUMP +9 (15)\n"
                                                  "  6: 02 0F 00  ND_JUMP +15 (24)\n"
                                                  "  9: 06        MATCH_BEGIN\n"
                                                  " 10: 08 61     MATCH_CHAR 'a'\n"
                                                  " 12: 01 0B 00  JUMP +11 (26)\n"
                                                  " 15: 09 62 64  MATCH_RANGE 98-100\n"
                                                  " 18: 02 FA FF  ND_JUMP -6 (15)\n"
                                                  " 21: 01 02 00  JUMP +2 (26)\n"
                                                  " 24: 08 63     MATCH_CHAR 'c'\n"
                                                  " 26: 04 00 00  GROUP_END 0\n");
    EXPECT_EQ(Regex("[^ab]x{1,3}\xE9.$").disassemble(),
              "  0: 03 00 00  GROUP_BEGIN 0\n"
              "  3: 05        NEGATE\n"
              "  4: 0A 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00  \n"
              "               MATCH_MASK 00 00 00 00 00 00 00 00 00 00 00 00 06 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              " 37: 08 78     MATCH_CHAR 'x'\n"
              " 39: 02 07 00  ND_JUMP +7 (49)\n"
              " 42: 08 78     MATCH_CHAR 'x'\n"
              " 44: 02 02 00  ND_JUMP +2 (49)\n"
              " 47: 08 78     MATCH_CHAR 'x'\n"
              " 49: 08 E9     MATCH_CHAR 233\n"
              " 51: 0B        MATCH_ANY\n"
              " 52: 07        MATCH_END\n"
              " 53: 04 00 00  GROUP_END 0\n");
}

struct MatchCase {
    std::string pattern;
    std::string subject;
    std::optional<std::string> groups;
};

TEST(Regex, MatchesLeftmostLongestWithGroups)
{
    const std::optional<std::string> none;
    const MatchCase cases[] = {
        // Empty pattern and subject, anchors.
        {"", "abc", "0-0"},
        {"", "", none},
        {"^$", "", none},
        {"$", "abc", none},
        {"x*$", "abc", none},
        {"c$", "abc", "2-3"},
        {"a$", "aba", "2-3"},
        {"^a", "ba", none},
        {"a^b", "ab", none},
        {"\\.qdc$", "pack.qdc", "4-8"},
        {"\\.qdc$", "pack.qdcx", none},
        {"\\.qdc$", "pack_qdc", none},
        {"^([0-9]+)x([0-9]+)$", "1280x720", "0-8 0-4 5-8"},
        // The search skips to the bytes a match can begin with.
        {"sherlock|holmes", "the holmes", "4-10"},
        {"(b|c)+d", "aaabxcd", "5-7 5-6"},
        {"x?[0-9]", "abc7", "3-4"},
        // Searches that start and drop many runs before the match.
        {"([a-z]+)@([a-z]+)\\.(com|org)", "ab cd e@f.net x gh@ij.org", "16-25 16-18 19-21 22-25"},
        {"a[^x]*b", "a a xa-b", "5-8"},
        {"^([0-9]+)x([0-9]+)$", "0x0", "0-3 0-1 2-3"},
        {"^([0-9]+)x([0-9]+)$", "x720", none},
        {"^([0-9]+)x([0-9]+)$", "1280X720", none},
        // Escapes, bracket sets.
        {"\\n", "n", "0-1"},
        {"a.c", "xabc", "1-4"},
        {"[]a]", "]", "0-1"},
        {"[]a]", "xa", "1-2"},
        {"[^]a]", "]ab", "2-3"},
        {"[a-]", "x-", "1-2"},
        {"[-a]", "-", "0-1"},
        {"[\\]", "\\", "0-1"},
        {"[z-a]", "az", none},
        {"[^z-a]", "a", "0-1"},
        {"[z-ax]", "ab", none},
        {"[z-ax]", "az", "1-2"},
        {"[a-c-e]", "d", "0-1"},
        {"[a-c-e]", "f", none},
        {"[^a-z]", "ab1", "2-3"},
        {"[ab]+", "xabba", "1-5"},
        // Bytes above 127.
        {"\xE9", "caf\xE9", "3-4"},
        {"[\xE0-\xEF]", "a\xE9", "1-2"},
        {"[\xE9x]", "\xE9", "0-1"},
        {".", "\xFF", "0-1"},
        {"[^a]", "a\x80", "1-2"},
        {"[^\x80-\xFF]",
         "\x80"
         "a",
         "1-2"},
        // Alternation: the longest match wins, then the better groups.
        {"a|ab", "abc", "0-2"},
        {"cat|dog", "hotdog", "3-6"},
        {"a|", "b", "0-0"},
        {"|a", "a", "0-1"},
        {"(a|ab)(c|bcd)", "abcd", "0-4 0-1 1-4"},
        {"(a|ab)(c|bcd)(d*)", "abcd", "0-4 0-2 2-3 3-4"},
        // Repeated and optional groups report their first iteration.
        {"(a)+", "aaa", "0-3 0-1"},
        {"(ab)*", "ababx", "0-4 0-2"},
        {"(a|b)*c", "abac", "0-4 0-1"},
        {"(a*)b", "aab", "0-3 0-2"},
        {"a(b)?c", "ac", "0-2 -"},
        {"a(b)?c", "abc", "0-3 1-2"},
        {"(a)|b", "b", "0-1 -"},
        // Bounds.
        {"a{2,3}", "aaaa", "0-3"},
        {"a{2}", "a", none},
        {"a{,2}b", "aaab", "1-4"},
        {"a{2,}", "aaaaa", "0-5"},
        {"a{,}b", "aab", "0-3"},
        {"a{}b", "ab", "1-2"},
        {"ab{0}c", "ac", "0-2"},
        {"(x){0}y", "y", "0-1 -"},
        {"a{1000}", std::string(1000, 'a'), "0-1000"},
        {"a{0,1000}b", std::string(1001, 'a') + "b", "1-1002"},
        // The system's own patterns.
        {type_pattern, "mat2x3", "0-6 0-6 4-6 - - - -"},
        {type_pattern, "ivec4", "0-5 0-5 - - - - -"},
        {type_pattern, "sampler2DArrayShadow", "0-20 0-20 - 7-20 7-9 9-14 14-20"},
        {type_pattern, "sampler3D", "0-9 0-9 - 7-9 - - -"},
        {type_pattern, "uint", none},
        {type_pattern, "uvec2", none},
        {type_pattern, "dmat4", none},
        {type_pattern, "sampler2DRect", none},
        {type_pattern, "samplerBuffer", none},
        {type_pattern, "isampler2D", none},
        {identifier_pattern, "if", "0-2"},
        {identifier_pattern, "_x1", "0-3"},
        {identifier_pattern, "1x", none},
        {identifier_pattern, "a-b", none},
        {driver_error_pattern, "0(12) : error C0000: syntax error", "0-33 0-7 0-1 2-4 - - 8-33"},
        {driver_error_pattern, "ERROR: 0:12: 'x' : undeclared", "0-29 0-12 - - 7-8 9-11 13-29"},
        {driver_error_pattern, "WARNING: 0:12: unused", none},
        {logo_pattern, "  <text x=\"12\" y=\"345\">Hi there</text>", "2-38 11-13 18-21 23-31"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(match(c.pattern, c.subject), c.groups)
            << "pattern '" << c.pattern << "' on '" << c.subject << "'";
}

// As the header says: an empty match at the end of the subject is never reported, while one
// before it is.
TEST(Regex, ReportsNoEmptyMatchAtTheEndOfTheSubject)
{
    const MatchCase cases[] = {
        {"$", "b", std::nullopt}, {"^$", "", std::nullopt}, {"a*", "", std::nullopt},
        {"b*$", "ab", "1-2"},     {"a*", "b", "0-0"},       {"(a*)b", "b", "0-1 0-0"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(match(c.pattern, c.subject), c.groups)
            << "pattern '" << c.pattern << "' on '" << c.subject << "'";
}

TEST(Regex, TerminatesOnLoopsThatMatchEmpty)
{
    const std::optional<std::string> none;
    const std::string many_a(2000, 'a');
    const MatchCase cases[] = {
        {"(a*)*", "aab", "0-2 0-2"},
        {"()*", "ab", "0-0 0-0"},
        {"^*", "ab", "0-0"},
        {"^*a", "ba", "1-2"},
        {"(a|)*b", "aab", "0-3 0-1"},
        {"(a*)+$", "aa", "0-2 0-2"},
        {"(()|a)+b", "aab", "0-3 0-1 1-1"},
        {"((a*)*)*x", "aaa", none},
        {"(a*)*b", many_a, none},
        {"(a*)*", many_a, "0-2000 0-2000"},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(match(c.pattern, c.subject), c.groups) << "pattern '" << c.pattern << "'";
}

// Without merging equal threads these double with every byte of the subject.
TEST(Regex, KeepsThreadsPolynomialOnAmbiguousPatterns)
{
    const std::string many_a(5000, 'a');
    EXPECT_EQ(match("(a|a)*", many_a), "0-5000 0-1");
    EXPECT_EQ(match("(a|a)*b", many_a), std::nullopt);
    EXPECT_EQ(match("((a|aa)(a|aa))*$", many_a), "0-5000 0-4 0-2 2-4");

    std::string optional_then_required;
    for (int i = 0; i < 40; ++i)
        optional_then_required += "a?";
    optional_then_required += std::string(40, 'a');
    EXPECT_EQ(match(optional_then_required, std::string(40, 'a')), "0-40");

    // Many groups in nested repetitions: threads that differ only in their groups, which no
    // rule ranks, once grew without bound (seconds for a thousand bytes).
    const std::string groups = "(x?x*()*()?()?)*(x*()?x*()?(x*()?x*())?x*()?)*";
    const std::string many_x(1000, 'x');
    EXPECT_EQ(match(groups + "z", many_x), std::nullopt);
    std::optional<std::string> whole = match(groups + "z", many_x + "z");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->substr(0, whole->find(' ')), "0-1001");
}

// Threads keep their groups in trees shared between them; these patterns need two and three
// levels of them.
TEST(Regex, ReportsGroupsOfPatternsWithHundredsOfGroups)
{
    std::string optional_a, expected = "0-5";
    for (int g = 1; g <= 300; ++g) {
        optional_a += "(a?)";
        expected += g <= 5 ? ' ' + std::to_string(g - 1) + '-' + std::to_string(g) : " 5-5";
    }
    EXPECT_EQ(match(optional_a, "aaaaa"), expected);

    // Threads that differ only in groups far down the list.
    std::string empty_groups, empty_expected = "0-4";
    for (int g = 1; g <= 40; ++g) {
        empty_groups += "()";
        empty_expected += " 0-0";
    }
    EXPECT_EQ(match(empty_groups + "(a|ab)(c|bcd)", "abcd"), empty_expected + " 0-1 1-4");
    EXPECT_EQ(match(empty_groups + "(a|ab)(c|bcd)(d*)", "abcd"), empty_expected + " 0-2 2-3 3-4");
    std::string between = "1-5 1-2";
    for (int g = 1; g <= 40; ++g)
        between += " 2-2";
    EXPECT_EQ(match("(a|ab)" + empty_groups + "(c|bcd)", "xabcd"), between + " 2-5");
}

// A cache that fills while states are still used many times over is emptied and built again
// from the state at hand, so the search goes on with it.
TEST(Regex, BuildsAFullCacheAgain)
{
    std::string pattern;
    for (int i = 0; i < 20; ++i)
        pattern += "[ab]*c";
    std::mt19937 random(7);
    std::string subject = "xx";
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 100; ++j)
            subject += "ab"[random() % 2];
        subject += 'c';
    }
    const Regex re(pattern);
    Qor::RegexProbe::limit_caches(re, 4 << 10);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(describe(re.match(subject), subject), "2-2022");
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
}

std::string random_ab(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string subject;
    for (std::size_t i = 0; i < length; ++i)
        subject += "ab"[random() % 2];
    return subject;
}

// "(([ab])*([ab])*...c)": a group around repetitions of a group, as many as given.
std::string repeated_groups(int repetitions)
{
    std::string pattern = "(";
    for (int i = 0; i < repetitions; ++i)
        pattern += "([ab])*";
    return pattern + "c)";
}

// A groups' cache that one subject filled beyond half its bound serves the next search as it
// is, not emptied first.
TEST(Regex, KeepsAWarmGroupsCacheForLaterSearches)
{
    const std::string pattern = "^([ab]*)a([ab]{10})$";
    const std::string longer = random_ab(20000, 3) + 'a' + std::string(10, 'b');
    const std::string shorter = longer.substr(longer.size() - 40);
    const Regex re = Qor::RegexProbe::with(pattern, Engine::group_dfa);
    Qor::RegexProbe::limit_caches(re, 2 << 20);
    EXPECT_EQ(describe(re.match(longer), longer), "0-20011 0-20000 20001-20011");
    const std::size_t warm = Qor::RegexProbe::cache_memory(re);
    ASSERT_GT(warm, std::size_t(1) << 20);
    EXPECT_EQ(describe(re.match(shorter), shorter), "0-40 0-29 30-40");
    EXPECT_GE(Qor::RegexProbe::cache_memory(re), warm);
}

// A subject that outgrew the groups' cache by itself leaves it to the shorter subjects it
// serves: as long a subject again goes without it rather than emptying it, until the subjects
// without it have searched 4096 bytes (64 for each state it built, and no fewer). Then the next
// one outgrows it again, and they go without it twice as long, until subjects that the cache
// serves start the back-off over. A shorter subject that outgrows it too while long ones go
// without it gives it up for a while.
TEST(Regex, LeavesTheGroupsCacheToSubjectsShorterThanOneThatOutgrewIt)
{
    const std::string pattern = "^([ab]*)a([ab]{8})$";
    auto subject = [](std::size_t length) {
        return random_ab(length, 11) + 'a' + std::string(8, 'b');
    };
    const std::string longer = subject(3000), shorter = subject(2), middle = subject(2000);
    const std::optional<std::string> longer_groups = "0-3009 0-3000 3001-3009";
    const std::optional<std::string> shorter_groups = "0-11 0-2 3-11";

    // Full before its runs are judged.
    const Regex re = Qor::RegexProbe::with(pattern, Engine::group_dfa);
    const Qor::RegexCachePolicy &policy = Qor::RegexProbe::groups_policy(re);
    Qor::RegexProbe::limit_caches(re, 16 << 10);
    EXPECT_EQ(describe(re.match(longer), longer), longer_groups);
    EXPECT_EQ(policy.too_long(), longer.size());
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(describe(re.match(shorter), shorter), shorter_groups);
    const std::size_t warm = Qor::RegexProbe::cache_memory(re);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(describe(re.match(longer), longer), longer_groups);
        EXPECT_EQ(Qor::RegexProbe::cache_memory(re), warm);
        EXPECT_EQ(describe(re.match(shorter), shorter), shorter_groups);
        EXPECT_EQ(Qor::RegexProbe::cache_memory(re), warm);
    }
    EXPECT_EQ(policy.searched_without(), 2 * longer.size());
    EXPECT_EQ(policy.too_long(), std::string::npos);
    EXPECT_EQ(policy.backoff(), 2u);

    EXPECT_EQ(describe(re.match(longer), longer), longer_groups);
    EXPECT_EQ(policy.too_long(), longer.size());
    EXPECT_EQ(policy.backoff(), 4u);
    // Subjects that find their states for half their bytes, 4096 of them, start the back-off
    // over.
    std::size_t searched = 0;
    while (policy.backoff() > 1) {
        ASSERT_LT(searched, 5000u);
        EXPECT_EQ(describe(re.match(shorter), shorter), shorter_groups);
        searched += shorter.size();
    }
    // Once the cache the longer one emptied has paid for the states that the shorter one
    // builds again.
    EXPECT_GE(searched, 4096u);
    EXPECT_LT(searched, 4096u + 1024);
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(describe(re.match(middle), middle), "0-2009 0-2000 2001-2009");
    EXPECT_TRUE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(policy.backoff(), 2u);
    EXPECT_EQ(describe(re.match(shorter), shorter), shorter_groups);
}

// "^([ab]*)a([ab]{tail})$".
std::string tail_pattern(int tail)
{
    return "^([ab]*)a([ab]{" + std::to_string(tail) + "})$";
}

// Subjects of tail_pattern(), their groups found by the group DFA alone (the threads where it
// is given up) or as given, its cache bounded to 1 MiB or as given.
Regex tail_regex(int tail, std::size_t bound = 1 << 20, Engine engine = Engine::group_dfa)
{
    const Regex re = Qor::RegexProbe::with(tail_pattern(tail), engine);
    Qor::RegexProbe::limit_caches(re, bound);
    return re;
}

std::string tail_subject(std::size_t length, int tail, unsigned seed)
{
    return random_ab(length, seed) + 'a' + random_ab(std::size_t(tail), seed + 1);
}

std::string tail_groups(const std::string &subject, int tail)
{
    const std::size_t n = subject.size(), t = std::size_t(tail);
    return "0-" + std::to_string(n) + " 0-" + std::to_string(n - t - 1) + ' ' +
           std::to_string(n - t) + '-' + std::to_string(n);
}

// Searches other short subjects of tail 8 in re, each as often as it pays for its states, until
// the groups' cache holds bytes; returns how many.
unsigned fill_with_others(const Regex &re, std::size_t bytes)
{
    unsigned others = 0;
    while (Qor::RegexProbe::cache_memory(re) < bytes) {
        const std::string other = tail_subject(2, 8, 100 + others++);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(describe(re.match(other), other), tail_groups(other, 8));
    }
    return others;
}

// A run that outgrows the groups' cache after other runs filled it while it ran did not
// outgrow it by itself: the cache is emptied, not left to shorter spans, as runs at once would
// otherwise blame each other for what they built together. The same run alone outgrows it by
// itself.
TEST(Regex, JudgesARunOnTheStatesItBuiltItself)
{
    const std::size_t bound = 16 << 10;
    const std::string longer = tail_subject(3000, 8, 1);
    const Regex alone = tail_regex(8, bound);
    EXPECT_EQ(describe(alone.match(longer), longer), tail_groups(longer, 8));
    EXPECT_EQ(Qor::RegexProbe::groups_policy(alone).too_long(), longer.size());

    const Regex re = tail_regex(8, bound);
    unsigned others = 0;
    Qor::RegexProbe::while_running_groups(re,
                                          [&] { others = fill_with_others(re, bound * 3 / 4); });
    const std::uint64_t changes = Qor::RegexProbe::cache_changes(re);
    EXPECT_EQ(describe(re.match(longer), longer), tail_groups(longer, 8));
    EXPECT_GT(others, 0u);
    // Made, then emptied.
    EXPECT_EQ(Qor::RegexProbe::cache_changes(re), changes + 2);
    EXPECT_EQ(Qor::RegexProbe::groups_policy(re).too_long(), std::string::npos);
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
}

// What searches of subjects of tail_subject() decided: the searches that found the groups'
// cache again, left alone by the one before, whether the last left it alone, and the bytes it
// held then.
struct TailSearches {
    std::vector<unsigned> found_again;
    bool given_up = false;
    std::size_t held = 0;
};

TailSearches search_tails(const Regex &re, int tail, std::size_t length, unsigned count)
{
    const Qor::RegexCachePolicy &policy = Qor::RegexProbe::groups_policy(re);
    TailSearches searches;
    bool left_alone = false;
    for (unsigned i = 0; i < count; ++i) {
        const std::string subject = tail_subject(length, tail, 10 * i);
        const std::size_t without = policy.searched_without();
        EXPECT_EQ(describe(re.match(subject), subject), tail_groups(subject, tail)) << i;
        const bool went_without = policy.searched_without() > without;
        if (left_alone && !went_without)
            searches.found_again.push_back(i);
        left_alone = went_without;
    }
    searches.given_up = Qor::RegexProbe::cache_given_up(re);
    searches.held = Qor::RegexProbe::cache_memory(re);
    return searches;
}

// The groups' cache, where no path search is tried, pays where later searches find the states
// that earlier ones built: where bytes find their states clearly less often than the cache
// holds a part of its bound, and less than a quarter of the time, the states needed will not
// fit. Then searches leave the cache alone, its states kept, until they have scanned 4096
// bytes (64 for each of the states that a judgement needs), and then twice as long each time:
// subjects of 1017 bytes find it again at the 6th, then at the 16th, 34th, 68th and 134th.
TEST(Regex, LeavesTheGroupsCacheAloneForAWhileWhereTheStatesNeededWillNotFit)
{
    const struct {
        int tail;
        bool fits;
    } cases[] = {{8, true}, {16, false}};
    for (const auto &c : cases) {
        const Regex re = tail_regex(c.tail);
        for (unsigned i = 0; i < 3; ++i) {
            const std::string subject = tail_subject(1000, c.tail, 10 * i);
            EXPECT_EQ(describe(re.match(subject), subject), tail_groups(subject, c.tail));
            EXPECT_EQ(Qor::RegexProbe::cache_given_up(re), !c.fits) << c.tail << ", " << i;
        }
        EXPECT_GT(Qor::RegexProbe::cache_memory(re), 0u) << c.tail;
    }

    const TailSearches searches = search_tails(tail_regex(16), 16, 1000, 150);
    EXPECT_EQ(searches.found_again, (std::vector<unsigned>{6, 16, 34, 68, 134}));
    EXPECT_TRUE(searches.given_up);
}

// A cache that fills with states found again and again is only emptied; one that fills having
// scanned fewer than 10 bytes for each state it built since it was made is given up: every
// subject begins with the same 1000 bytes, which need few states, then has some of its own.
TEST(Regex, EmptiesAFullGroupsCacheOnlyWhereItPaidForItsStates)
{
    std::string prefix;
    while (prefix.size() < 1000)
        prefix += "aab";
    for (const std::size_t own : {60, 150}) {
        const Regex re = tail_regex(16);
        bool emptied = false, given_up = false;
        std::size_t held = 0;
        for (unsigned i = 0; i < 60 && !given_up; ++i) {
            const std::string subject = prefix + tail_subject(own, 16, 6 + 3 * i);
            EXPECT_EQ(describe(re.match(subject), subject), tail_groups(subject, 16));
            given_up = Qor::RegexProbe::cache_given_up(re);
            emptied = emptied || (!given_up && Qor::RegexProbe::cache_memory(re) < held);
            held = Qor::RegexProbe::cache_memory(re);
        }
        EXPECT_EQ(emptied, own == 60) << own << " bytes of its own";
        EXPECT_EQ(given_up, own == 150) << own << " bytes of its own";
    }
}

// Where a path search can take over, the groups' states are built where the path search's
// work over the bytes searched so far, the search's own included, pays for the states needed,
// two bytes of states and a quarter for each step, or where those take an eighth of the bound.
// Otherwise searches leave the cache alone, its states kept, until the bytes searched pay for
// them; then they build on while the states fit. The states of a tail of 6 take less than an
// eighth of 1 MiB; those of 9 take four times as much, and are built once the bytes searched
// pay for them, then kept; those of 14 need far more than 300 subjects of 315 bytes pay for,
// and are left with few built. Where no path search is tried, the same states are weighed
// against the bound alone: many more are built before they are found not to fit.
TEST(Regex, BuildsTheGroupsStatesWhereTheBytesSearchedPayForThem)
{
    const struct {
        int tail;
        std::size_t length;
        unsigned subjects;
        std::size_t bound;
        Engine engine;
        std::vector<unsigned> found_again;
        bool given_up;
        std::size_t least_held, most_held;
    } cases[] = {
        {6, 1000, 100, 1 << 20, Engine::automatic, {}, false, 50000, 100000},
        {9, 1000, 100, 1 << 20, Engine::automatic, {32}, false, 400000, 700000},
        {14, 300, 300, 16 << 20, Engine::automatic, {}, true, 0, 256 << 10},
        {14, 300, 300, 16 << 20, Engine::group_dfa, {43, 231}, true, 1 << 20, 8 << 20},
    };
    for (const auto &c : cases) {
        const TailSearches searches =
            search_tails(tail_regex(c.tail, c.bound, c.engine), c.tail, c.length, c.subjects);
        EXPECT_EQ(searches.found_again, c.found_again) << c.tail;
        EXPECT_EQ(searches.given_up, c.given_up) << c.tail;
        EXPECT_GE(searches.held, c.least_held) << c.tail;
        EXPECT_LE(searches.held, c.most_held) << c.tail;
    }
}

// A fresh Regex that searches one subject of 20 KB again and again builds the groups' states
// once the path search's work has paid for them, in the 11th search. The first search judged
// them on the two bytes of its first few hundred that found their states: they are taken as few
// as those finds allow, as though chance had made them fewer than (1 + sqrt 3)^2, not as the
// finds make them likeliest, which is more than the bound, which no payment reaches.
TEST(Regex, BuildsTheStatesOfOneSubjectSearchedAgainOnceThePathSearchPaidForThem)
{
    const Regex re = tail_regex(13, std::size_t(-1), Engine::automatic);
    const std::string subject = random_ab(20000, 4);
    const std::optional<std::string> groups =
        describe(Qor::RegexProbe::with(tail_pattern(13), Engine::threads).match(subject), subject);
    unsigned built = 0;
    for (unsigned i = 1; i <= 40 && built == 0; ++i) {
        EXPECT_EQ(describe(re.match(subject), subject), groups) << i;
        if (Qor::RegexProbe::cache_memory(re) > std::size_t(1) << 20)
            built = i;
    }
    EXPECT_EQ(built, 11u);
}

// Once the path searches have paid for the states that a judgement estimated, a cache is built
// while the states it holds fit, however many more they are than that estimate: a subject of
// 20 KB searched again, whose states fill 11 MB of 16 MiB, is built past the first eighth of
// the bound in one search, and the searches after it are served.
TEST(Regex, BuildsTheStatesThatTheRentPaidForInOneGo)
{
    const std::size_t bound = 16 << 20;
    const Regex re = tail_regex(16, bound, Engine::automatic);
    const std::string subject = random_ab(20000, 5);
    const std::optional<std::string> groups =
        describe(Qor::RegexProbe::with(tail_pattern(16), Engine::threads).match(subject), subject);
    std::vector<unsigned> builds;
    std::size_t held = 0;
    for (unsigned i = 1; i <= 30; ++i) {
        EXPECT_EQ(describe(re.match(subject), subject), groups) << i;
        const std::size_t now = Qor::RegexProbe::cache_memory(re);
        if (now > held && now > bound / 8)
            builds.push_back(i);
        held = now;
        if (!builds.empty()) {
            EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re)) << i;
        }
    }
    EXPECT_EQ(builds.size(), 1u);
    EXPECT_GT(held, std::size_t(8) << 20);
}

// A cache bought for subjects searched again still judges a fresh subject on all that it does:
// between three subjects of 5 KB searched again and again, fresh ones as long, whose states
// will not fit with theirs, never build a subject's states in one search, 3 MB.
TEST(Regex, JudgesAFreshSubjectInABoughtCacheOnAllItDoes)
{
    const auto workload = Qor::Testing::RegexWorkloads::short_subjects(4);
    const Regex re(tail_pattern(workload.tail));
    std::size_t held = 0, most_built = 0;
    for (const std::string &subject : workload.subjects) {
        EXPECT_EQ(describe(re.match(subject), subject), tail_groups(subject, workload.tail));
        const std::size_t now = Qor::RegexProbe::cache_memory(re);
        most_built = std::max(most_built, now > held ? now - held : 0);
        held = now;
    }
    EXPECT_LT(most_built, std::size_t(1) << 20);
}

// A subject searched again finds the states that its earlier searches built, then builds on:
// those finds say nothing of the states it needs beyond. A subject of 20 KB whose states never
// fit in 1 MiB, searched in turn with one of 21 bytes, is judged on the bytes past them, and by
// its span: once the first give-up lapsed, searches as long go without the cache again and
// again, before they fill it, while the short one is always served. One of 600 bytes of the
// same pattern, whose states fit though the pattern's do not, never has its span refused.
TEST(Regex, RefusesTheSpanOfASubjectWhoseStatesAloneWillNotFit)
{
    const std::size_t bound = 1 << 20;
    const Regex re = tail_regex(16, bound, Engine::automatic);
    const std::string longer = tail_subject(20000, 16, 1), shorter = tail_subject(0, 16, 3);
    const Qor::RegexCachePolicy &policy = Qor::RegexProbe::groups_policy(re);
    std::size_t refused = 0;
    std::uint64_t changes = 0;
    for (unsigned i = 0; i < 40; ++i) {
        EXPECT_EQ(describe(re.match(longer), longer), tail_groups(longer, 16)) << i;
        if (i == 10)
            changes = Qor::RegexProbe::cache_changes(re);
        if (i < 10)
            continue;
        refused += policy.too_long() == longer.size();
        const std::size_t without = policy.searched_without();
        EXPECT_EQ(describe(re.match(shorter), shorter), tail_groups(shorter, 16)) << i;
        EXPECT_EQ(policy.searched_without(), without) << i;
    }
    EXPECT_GE(refused, 10u);
    EXPECT_EQ(Qor::RegexProbe::cache_changes(re), changes);

    const Regex fits = tail_regex(16, bound, Engine::automatic);
    const std::string subject = tail_subject(600, 16, 5);
    for (unsigned i = 0; i < 60; ++i) {
        EXPECT_EQ(describe(fits.match(subject), subject), tail_groups(subject, 16)) << i;
        EXPECT_EQ(Qor::RegexProbe::groups_policy(fits).too_long(), std::string::npos) << i;
    }
}

// Path searches that failed at the first byte of long subjects measured next to no work per
// byte: a decision to leave the groups' cache alone until the bytes searched pay for its states
// still lapses once the subjects without it have searched as many bytes as the states cost at
// a step of work a byte, 2.25 bytes of states a step: 2.1 MB for the 4.8 MB that the first
// judgement of one subject of 20 KB allows, reached by the third subject of 1 MiB.
TEST(Regex, LeavesTheGroupsCacheAloneNoLongerThanAtAStepOfWorkForEachByte)
{
    const Regex re(tail_pattern(13));
    Qor::RegexGroupDfa dfa(Qor::RegexProbe::program(re));
    Qor::RegexGroupDfa::Run run;
    dfa.tell_path_search(run, 1 << 20, 3);
    dfa.settle(run);
    std::size_t end = 0;
    std::vector<Qor::RegexGroupDfa::Change> changes;
    const std::string subject = random_ab(20000, 4);
    EXPECT_EQ(dfa.run(subject, 0, std::string::npos, end, changes, run),
              Qor::RegexGroupDfa::Outcome::too_large);
    EXPECT_TRUE(dfa.given_up());
    const std::string failing = 'x' + std::string(1 << 20, 'a');
    unsigned searches = 0;
    while (dfa.given_up() && searches < 100) {
        EXPECT_EQ(dfa.run(failing, 0, std::string::npos, end, changes, run),
                  Qor::RegexGroupDfa::Outcome::too_large);
        ++searches;
    }
    EXPECT_EQ(searches, 3u);
}

// A group DFA of tail_pattern(16) bounded to 4 MiB, whose path search is so dear that every state
// needed pays for its building: it holds the states of a hot subject of 4400 bytes, and of cold
// subjects of 70 searched after it until a judgement found that the states needed will not fit,
// which left the cache alone for a while, over four fifths full.
class GroupsCacheLeftAlone {
public:
    GroupsCacheLeftAlone()
        : re_(tail_pattern(16))
        , dfa_(Qor::RegexProbe::program(re_))
    {
        dfa_.limit_memory(4 << 20);
        dfa_.tell_path_search(run_, 4096, 4096 * 1000);
        dfa_.settle(run_);
        for (unsigned i = 0; i < 20 && !served(hot); ++i) {
        }
        for (unsigned i = 0; i < 100 && !dfa_.given_up(); ++i)
            served(cold(50000 + i));
        EXPECT_TRUE(dfa_.given_up());
        EXPECT_GT(dfa_.memory(), std::size_t(13) << 18);
    }

    // Whether a search of subject used the cache.
    bool served(const std::string &subject)
    {
        changes_.clear();
        return dfa_.run(subject, 0, std::string::npos, end_, changes_, run_) !=
               Qor::RegexGroupDfa::Outcome::too_large;
    }
    static std::string cold(unsigned seed) { return random_ab(70, seed); }
    const Qor::RegexGroupDfa &dfa() const { return dfa_; }

    const std::string hot = random_ab(4400, 1);

private:
    const Regex re_;
    Qor::RegexGroupDfa dfa_;
    Qor::RegexGroupDfa::Run run_;
    std::size_t end_ = 0;
    std::vector<Qor::RegexGroupDfa::Change> changes_;
};

// A groups' cache filled and given up in turn by judgements that its states will not fit backs
// off longer each time, though half the bytes judged found their states: searches of the hot
// subject's first 100 bytes, each followed by a cold one whose states they build until a
// judgement finds that they will not fit, find the cache again after 4, 8, 16, 32 KB and so on,
// not every 4 KB until they fill it.
TEST(Regex, BacksOffAGroupsCacheThatJudgementsFindTooSmall)
{
    GroupsCacheLeftAlone cache;
    const std::uint64_t generation = cache.dfa().cache().number();
    const std::string first = cache.hot.substr(0, 100);
    unsigned found_again = 0;
    bool went_without = true;
    for (unsigned i = 0; i < 2000; ++i)
        for (const std::string &subject : {first, GroupsCacheLeftAlone::cold(100 + i)}) {
            const bool used = cache.served(subject);
            found_again += went_without && used;
            went_without = !used;
        }
    EXPECT_LE(found_again, 12u);
    EXPECT_EQ(cache.dfa().policy().backoff(), Qor::RegexCachePolicy::longest_backoff);
    EXPECT_EQ(cache.dfa().cache().number(), generation);
}

// A run that outgrows the groups' cache by itself shows no serving, however many bytes it found
// in the states that the cache held: the hot subject followed by 3000 cold bytes, whose states
// will not fit with the hot one's, has its span refused twice as long as the judgement before.
TEST(Regex, ARunThatOutgrowsTheGroupsCacheByItselfShowsNoServing)
{
    GroupsCacheLeftAlone cache;
    const Qor::RegexCachePolicy &policy = cache.dfa().policy();
    EXPECT_EQ(policy.backoff(), 2u);
    const std::string longer = cache.hot + random_ab(3000, 7);
    for (unsigned i = 0; i < 10 && policy.given_up(); ++i)
        EXPECT_FALSE(cache.served(longer));
    EXPECT_FALSE(cache.served(longer));
    EXPECT_EQ(policy.too_long(), longer.size());
    EXPECT_EQ(policy.backoff(), 4u);
}

// A span refused since a run outgrew the groups' cache by itself is refused for the cost of the
// states that run built, not of those that other runs built before it: after others filled 40 %
// of the cache as it began, subjects as long go without it for fewer searches than after the
// run alone filled all of it.
TEST(Regex, RefusesASpanForTheStatesThatTheRunBuiltItself)
{
    const std::size_t bound = 64 << 10;
    const std::string longer = tail_subject(3000, 8, 1);
    auto searches_refused = [&](const Regex &re) {
        const Qor::RegexCachePolicy &policy = Qor::RegexProbe::groups_policy(re);
        EXPECT_EQ(describe(re.match(longer), longer), tail_groups(longer, 8));
        EXPECT_EQ(policy.too_long(), longer.size());
        unsigned searches = 0;
        for (; searches < 100 && policy.too_long() != std::string::npos; ++searches)
            EXPECT_EQ(describe(re.match(longer), longer), tail_groups(longer, 8));
        return searches;
    };
    const unsigned alone = searches_refused(tail_regex(8, bound));

    const Regex re = tail_regex(8, bound);
    unsigned others = 0;
    Qor::RegexProbe::while_running_groups(re,
                                          [&] { others = fill_with_others(re, bound * 2 / 5); });
    EXPECT_LT(searches_refused(re), alone);
    EXPECT_GT(others, 0u);
}

// Nearly every byte of the subject needs a state of its own, each large: the cache fills
// again soon after it is emptied, so the search gives it up and falls back to the matcher, as
// do the searches after it.
TEST(Regex, FindsTheMatchWhereTheCacheOfStatesGrowsTooLarge)
{
    const Regex re("[a-b]*a[a-b]{1000}");
    const Regex copy = re;
    Qor::RegexProbe::limit_caches(re, 4 << 20);
    // The match of a subject of "a" and "b" beginning at begin.
    auto match_from = [](const std::string &subject, std::size_t begin) {
        std::size_t end = subject.size();
        while (subject[end - 1001] != 'a')
            --end;
        return std::to_string(begin) + '-' + std::to_string(end);
    };
    std::mt19937 random(5);
    std::string subject;
    for (int i = 0; i < 3000; ++i)
        subject += "ab"[random() % 2];

    EXPECT_TRUE(re.match(subject.substr(0, 300)).empty());
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(describe(re.match(subject), subject), match_from(subject, 0));
    EXPECT_TRUE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_TRUE(Qor::RegexProbe::cache_given_up(copy));
    EXPECT_EQ(describe(re.match(subject), subject), match_from(subject, 0));
    const std::string shorter = "xab" + subject.substr(0, 1001);
    EXPECT_EQ(describe(copy.match(shorter), shorter), match_from(shorter, 1));
}

// A group around each class of letters, in order.
std::string groups_of(const std::vector<std::string> &classes)
{
    std::string pattern;
    for (const std::string &letters : classes)
        pattern += letters.size() == 1 ? '(' + letters + ')' : "([" + letters + "])";
    return pattern;
}

// The groups of groups_of(classes) in subject: at the first place where every class fits.
std::optional<std::string> groups_where_classes_fit(const std::vector<std::string> &classes,
                                                    const std::string &subject)
{
    const std::size_t n = classes.size();
    for (std::size_t begin = 0; begin + n <= subject.size(); ++begin) {
        std::size_t i = 0;
        while (i < n && classes[i].find(subject[begin + i]) != std::string::npos)
            ++i;
        if (i < n)
            continue;
        std::string groups = std::to_string(begin) + '-' + std::to_string(begin + n);
        for (i = 0; i < n; ++i)
            groups += ' ' + std::to_string(begin + i) + '-' + std::to_string(begin + i + 1);
        return groups;
    }
    return std::nullopt;
}

// The search carries the start of every partial match still live: many begin and go on
// together, the earliest end while later ones go on, ones between end while those around them
// go on; and the cache may be emptied and built again while they are live.
TEST(Regex, TracksTheStartsOfManyLiveMatches)
{
    std::mt19937 random(17);
    auto random_letters = [&random](const std::string &alphabet, std::size_t n) {
        std::string letters;
        while (letters.size() < n)
            letters += alphabet[random() % alphabet.size()];
        return letters;
    };
    std::vector<std::string> cycle;
    std::string sequence;
    for (int i = 0; i < 200; ++i) {
        cycle.emplace_back(1, char('a' + i % 4));
        sequence += cycle.back();
    }
    std::vector<std::string> cycle_then_e = cycle;
    cycle_then_e.emplace_back("e");
    std::string repeated;
    for (int i = 0; i < 150; ++i)
        repeated += "abcd";
    // Each class lacks one letter of eight, so partial matches end at random after a few
    // bytes, and the first to last past them all matches; with a z after them, only the last
    // part of the subject has one.
    std::vector<std::string> sparse;
    std::string sparse_fit;
    for (int i = 0; i < 40; ++i) {
        std::string letters = "abcdefgh";
        letters.erase(random() % letters.size(), 1);
        sparse.push_back(letters);
        sparse_fit += letters[random() % letters.size()];
    }
    std::vector<std::string> sparse_then_z = sparse;
    sparse_then_z.emplace_back("z");
    const struct {
        std::vector<std::string> classes;
        std::string subject;
    } cases[] = {
        {cycle, random_letters("abcd", 300) + sequence},
        {cycle_then_e, repeated + 'e'},
        {sparse, random_letters("abcdefgh", 2000)},
        {sparse_then_z, random_letters("abcdefgh", 2000) + sparse_fit + 'z'},
        {sparse_then_z, random_letters("abcdefgh", 2000)},
    };
    for (const auto &c : cases) {
        const std::string pattern = groups_of(c.classes);
        const std::optional<std::string> expected = groups_where_classes_fit(c.classes, c.subject);
        EXPECT_EQ(describe(Regex(pattern).match(c.subject), c.subject), expected)
            << "pattern '" << pattern << "'";
        // The smaller caches fill while many matches are live, and the smallest again and
        // again, until they are given up.
        for (std::size_t limit : {16 << 10, 32 << 10, 64 << 10, 128 << 10}) {
            const Regex re(pattern);
            Qor::RegexProbe::limit_caches(re, limit);
            EXPECT_EQ(describe(re.match(c.subject), c.subject), expected)
                << "pattern '" << pattern << "' with caches of " << limit << " bytes";
        }
    }
}

TEST(Regex, MovedFromRegexMatchesNothingAndTakesANewValue)
{
    Regex re("a(b)");
    Regex moved(std::move(re));
    EXPECT_EQ(describe(moved.match("ab"), "ab"), "0-2 1-2");
    EXPECT_TRUE(re.match("ab").empty());
    EXPECT_EQ(re.disassemble(), "");
    EXPECT_TRUE(Regex(re).match("ab").empty());

    re = Regex("b");
    EXPECT_EQ(describe(re.match("ab"), "ab"), "1-2");
    Regex other("x");
    other = std::move(moved);
    EXPECT_EQ(describe(other.match("ab"), "ab"), "0-2 1-2");
    EXPECT_TRUE(moved.match("ab").empty());
}

struct ErrorCase {
    std::string pattern;
    std::string message;
};

TEST(Regex, ReportsSyntaxErrorsWithACaret)
{
    const ErrorCase cases[] = {
        {"a{3,2}", "invalid bound\na{3,2}\n ^"},
        {"a{2", "invalid bound\na{2\n ^"},
        {"a{x}", "invalid bound\na{x}\n ^"},
        {"a{2,3x}", "invalid bound\na{2,3x}\n ^"},
        {"(a{2)}", "invalid bound\n(a{2)}\n  ^"},
        {"*a", "invalid atom\n*a\n^"},
        {"a**", "invalid atom\na**\n  ^"},
        {"a{2}{3}", "invalid atom\na{2}{3}\n    ^"},
        {"a+?", "invalid atom\na+?\n  ^"},
        {"a}", "invalid atom\na}\n ^"},
        {"a|*", "invalid atom\na|*\n  ^"},
        {"(*)", "invalid atom\n(*)\n ^"},
        {"a\\", "stray backslash\na\\\n ^"},
        {"(a))", "unmatched ')'\n(a))\n   ^"},
        {"\\()", "unmatched ')'\n\\()\n  ^"},
        {"((a)", "unmatched '('\n((a)\n^"},
        {"a(b", "unmatched '('\na(b\n ^"},
        {"(a(b)(c", "unmatched '('\n(a(b)(c\n     ^"},
        {"(a[)]", "unmatched '('\n(a[)]\n^"},
        {"[abc", "unmatched '['\n[abc\n^"},
        {"[]", "unmatched '['\n[]\n^"},
        {"x[^]", "unmatched '['\nx[^]\n ^"},
        // The pairing of parentheses is checked before anything else.
        {"*(", "unmatched '('\n*(\n ^"},
        {"a**)", "unmatched ')'\na**)\n   ^"},
        {"a\\(a[b", "unmatched '['\na\\(a[b\n    ^"},
        // Counts above 1000 are refused, also where they would wrap in 16 bits.
        {"a{1001}", "repeat count too large\na{1001}\n ^"},
        {"a{1001,}", "repeat count too large\na{1001,}\n ^"},
        {"a{2,1001}", "repeat count too large\na{2,1001}\n ^"},
        {"a{65535}", "repeat count too large\na{65535}\n ^"},
        {"a{2,65536}", "repeat count too large\na{2,65536}\n ^"},
        {"a{65537}", "repeat count too large\na{65537}\n ^"},
        {"(a){99999999999999999999}", "repeat count too large\n(a){99999999999999999999}\n   ^"},
        {"a{1001,2}", "invalid bound\na{1001,2}\n ^"},
    };
    for (const ErrorCase &c : cases)
        EXPECT_EQ(error_of(c.pattern), c.message) << "pattern '" << c.pattern << "'";
}

// An upper bound of 65535 stands for none, whatever the lower bound.
TEST(Regex, UpperBoundOf65535IsNoBound)
{
    const std::pair<const char *, const char *> same[] = {
        {"a{2,65535}", "a{2,}"},
        {"a{,65535}", "a*"},
        {"(ab){1,65535}", "(ab)+"},
        {"a{1000,65535}", "a{1000,}"},
    };
    for (const auto &[bounded, unbounded] : same)
        EXPECT_EQ(Regex(bounded).disassemble(), Regex(unbounded).disassemble()) << bounded;
    EXPECT_EQ(match("a{2,65535}", std::string(2000, 'a')), "0-2000");
    EXPECT_EQ(match("a{2,65535}", "a"), std::nullopt);
}

TEST(Regex, ErrorWindowScrollsPastFortyBytes)
{
    struct Case {
        std::size_t offset, size, window_start;
    } cases[] = {{100, 200, 60}, {40, 70, 0}, {41, 70, 1}, {3, 4, 0}};
    for (const Case &c : cases) {
        std::string pattern =
            std::string(c.offset, 'a') + ")" + std::string(c.size - c.offset - 1, 'b');
        std::size_t column = c.offset - c.window_start;
        EXPECT_EQ(error_of(pattern), "unmatched ')'\n" + pattern.substr(c.window_start, 60) + "\n" +
                                         std::string(column, ' ') + "^")
            << "offset " << c.offset;
    }
}

std::string repeated(const std::string &text, std::size_t count)
{
    std::string result;
    for (std::size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(Regex, RejectsCodeBeyondItsLimits)
{
    // Each "()" is six bytes of code; 5461 fill the 32767-byte cap with group 0 around them.
    Regex most_groups(repeated("()", 5460));
    EXPECT_EQ(most_groups.match("x").size(), 5461u);
    EXPECT_TRUE(starts_with(error_of(repeated("()", 5461)), "pattern too large\n"));
    // Groups repeated no time take no code, but keep their numbers.
    EXPECT_EQ(Regex(repeated("(){0}", 65535)).match("x").size(), 65536u);
    EXPECT_TRUE(starts_with(error_of(repeated("(){0}", 65536)), "too many groups\n"));

    // 16 groups of 2006 bytes, 664 bytes of "a" and group 0: 32766 bytes.
    const Regex largest("(a{1000}){16}a{332}");
    EXPECT_TRUE(largest.match(std::string(1000, 'a')).empty());
    const std::string listing = largest.disassemble();
    const std::string last_line = "32763: 04 00 00  GROUP_END 0\n";
    EXPECT_EQ(listing.substr(listing.size() - last_line.size()), last_line);
    EXPECT_TRUE(starts_with(error_of("(a{1000}){16}a{333}"), "pattern too large\n"));
    EXPECT_TRUE(starts_with(error_of("(a{1000}){0,20}"), "pattern too large\n"));
    EXPECT_TRUE(starts_with(error_of("(a{1000}){40}|b"), "pattern too large\n"));
    // Needs no jump at all, but would take gigabytes.
    EXPECT_TRUE(starts_with(error_of("((a{1000}){1000}){1000}"), "pattern too large\n"));

    EXPECT_NO_THROW(Regex(std::string(250, '(') + std::string(250, ')')));
    EXPECT_TRUE(
        starts_with(error_of(std::string(251, '(') + std::string(251, ')')), "nesting too deep\n"));
}

TEST(RegMatch, GroupIndexOutOfRangeThrows)
{
    RegMatch m = Regex("(a)b").match("ab");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.group(1).str, "a");
    EXPECT_THROW(m.group(2), std::out_of_range);
    RegMatch none = Regex("(a)b").match("x");
    EXPECT_TRUE(none.empty());
    try {
        none.group(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "RegMatch::group");
    }
}

TEST(Regex, OneRegexServesSeveralThreads)
{
    // Neither has matched yet: the two threads make the shared automata at once.
    const Regex re(driver_error_pattern);
    const Regex copy = re;
    auto work = [](const Regex &regex, const std::string &line, const std::string &expected,
                   bool &ok) {
        ok = true;
        for (int i = 0; i < 2000 && ok; ++i)
            ok = describe(regex.match(line), line) == expected;
    };
    bool first_ok = false, second_ok = false;
    std::thread first(work, std::cref(re), "0(12) : error C0000: syntax error",
                      "0-33 0-7 0-1 2-4 - - 8-33", std::ref(first_ok));
    std::thread second(work, std::cref(copy), "ERROR: 0:12: 'x' : undeclared",
                       "0-29 0-12 - - 7-8 9-11 13-29", std::ref(second_ok));
    first.join();
    second.join();
    EXPECT_TRUE(first_ok);
    EXPECT_TRUE(second_ok);
}

// Searches at once on one Regex, whose working memory is kept for later searches: each search
// works in its own.
TEST(Regex, SearchesAtOnceWorkInMemoryOfTheirOwn)
{
    std::string pattern;
    for (int g = 0; g < 100; ++g)
        pattern += "([ab])";
    std::vector<std::string> subjects;
    std::vector<std::optional<std::string>> expected;
    std::mt19937 random(13);
    for (int t = 0; t < 4; ++t) {
        std::string subject = std::string(std::size_t(t), 'x');
        for (int i = 0; i < 110; ++i)
            subject += "ab"[random() % 2];
        subjects.push_back(subject);
        expected.push_back(
            describe(Qor::RegexProbe::with(pattern, Engine::threads).match(subject), subject));
    }
    for (Engine engine : {Engine::paths, Engine::threads}) {
        const Regex re = Qor::RegexProbe::with(pattern, engine);
        std::vector<int> failures(subjects.size());
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < subjects.size(); ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 10; ++i)
                    failures[t] += describe(re.match(subjects[t]), subjects[t]) != expected[t];
            });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(failures, std::vector<int>(subjects.size())) << "engine " << int(engine);
    }
}

// Searches at once share one cache: a search that finds every kept working memory taken makes
// its own, and finds the states that earlier searches built. However many ran at once, the
// pattern keeps up to eight working memories, together no more than the caches or 1 MiB, the
// larger: eight of a short line's, eight of a line of 4 KB's, each larger than the caches, and
// of a line of 20 KB's as many as 1 MiB holds.
TEST(Regex, SearchesAtOnceShareOneCache)
{
    const std::string text = "  <text x=\"120\" y=\"48\">";
    const struct {
        std::string subject;
        std::optional<std::string> groups;
        std::size_t kept;
    } cases[] = {
        {text + "GREETINGS</text>", "2-39 11-14 19-21 23-32", 8},
        {text + std::string(4000, 'G') + "</text>", "2-4030 11-14 19-21 23-4023", 8},
        {text + std::string(20000, 'G') + "</text>", "2-20030 11-14 19-21 23-20023", 3},
    };
    for (const auto &c : cases) {
        const Regex re(logo_pattern);
        EXPECT_EQ(describe(re.match(c.subject), c.subject), c.groups);
        const std::size_t cache = Qor::RegexProbe::cache_memory(re);
        EXPECT_GT(cache, 0u);
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
        const std::size_t each = Qor::RegexProbe::working_memory(re);
        std::function<void(int)> at_once = [&](int searches) {
            Qor::RegexProbe::while_workspaces_busy(re, [&] {
                EXPECT_EQ(describe(re.match(c.subject), c.subject), c.groups);
                EXPECT_EQ(Qor::RegexProbe::cache_memory(re), cache);
                if (searches > 1)
                    at_once(searches - 1);
            });
        };
        at_once(20);
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), c.kept) << c.subject.size();
        EXPECT_EQ(Qor::RegexProbe::cache_memory(re), cache);
        const std::size_t budget = std::max(cache, std::size_t(1) << 20);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget) << c.subject.size();
        if (c.kept < 8) {
            EXPECT_GT(Qor::RegexProbe::working_memory(re) + each, budget) << c.subject.size();
        }
    }
}

// The searches of a list in its order, served to threads through one index, the threads
// released together.
void search_at_once(const Regex &re, const std::vector<std::string> &subjects, int threads,
                    std::vector<int> &failures,
                    const std::vector<std::optional<std::string>> &expected)
{
    std::atomic<std::size_t> next{0};
    std::latch started(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&] {
            started.arrive_and_wait();
            for (std::size_t i; (i = next.fetch_add(1)) < subjects.size();)
                failures[i] = describe(re.match(subjects[i]), subjects[i]) != expected[i];
        });
    for (std::thread &thread : running)
        thread.join();
}

// However many threads search a list at once, the groups' cache is kept, left alone or given
// up as where one searches it: a run is judged on the states that the cache held when it began
// and those it built itself, whatever runs at once built, and runs that find the cache given up
// by another while they run decide nothing more. What lasts is the same: whether the cache is
// left alone at the end where that lasts beyond the list, whether it was given up again and
// again, and no span refused.
TEST(Regex, SearchesAtOnceDecideAsOneSearchDoes)
{
    // Where no path search is tried, the states of a tail of 13 fill more than a quarter of the
    // cache and fit, those of 16 need far more than 1 MiB. Where one is, the states of 8 take
    // more than an eighth of 1 MiB, and the subjects pay for them; those of 13 take more than
    // an eighth of the bound and more than the subjects pay for.
    const struct {
        int tail;
        std::size_t bound;
        Engine engine;
        std::optional<bool> given_up; // where it depends on when the last decision lapsed
        bool backed_off;
    } cases[] = {{13, 16 << 20, Engine::group_dfa, false, false},
                 {16, 1 << 20, Engine::group_dfa, std::nullopt, true},
                 {8, 1 << 20, Engine::automatic, std::nullopt, false},
                 {13, 16 << 20, Engine::automatic, true, false}};
    for (const auto &c : cases) {
        std::vector<std::string> subjects;
        std::vector<std::optional<std::string>> expected;
        for (unsigned i = 0; i < 32; ++i) {
            subjects.push_back(tail_subject(2000 + 1000 * (i % 10), c.tail, 100 + i));
            expected.push_back(tail_groups(subjects.back(), c.tail));
        }
        for (const int threads : {1, 4, 16}) {
            const Regex re = tail_regex(c.tail, c.bound, c.engine);
            std::vector<int> failures(subjects.size());
            search_at_once(re, subjects, threads, failures, expected);
            EXPECT_EQ(failures, std::vector<int>(subjects.size())) << c.tail << ", " << threads;
            const Qor::RegexCachePolicy &policy = Qor::RegexProbe::groups_policy(re);
            const std::string on =
                "tail " + std::to_string(c.tail) + " on " + std::to_string(threads) + " threads";
            if (c.given_up) {
                EXPECT_EQ(Qor::RegexProbe::cache_given_up(re), *c.given_up) << on;
            }
            EXPECT_EQ(policy.backoff() >= 8, c.backed_off) << on;
            // Runs at once that each find only the states they built may be judged once, early,
            // on none found: given up once, never again and again.
            EXPECT_LE(policy.backoff(), c.backed_off ? 64u : threads == 1 ? 1u : 2u) << on;
            EXPECT_EQ(policy.too_long(), std::string::npos) << on;
        }
    }
}

// A search DFA that is built again often, where the states needed outgrow its bound, is kept
// while its searches scan more than a byte and a quarter for each state built: building a
// state costs about as much as a step of the thread matcher over a byte.
TEST(Regex, KeepsASearchCacheThatIsBuiltAgainOften)
{
    const Regex re("[ab]*a[ab]{10}");
    Qor::RegexProbe::limit_caches(re, 256 << 10);
    std::vector<std::string> pool;
    for (unsigned i = 0; i < 500; ++i)
        pool.push_back(random_ab(40, 1000 + i));
    std::mt19937 random(3);
    const std::uint64_t changes = Qor::RegexProbe::cache_changes(re);
    for (int i = 0; i < 6000; ++i) {
        const std::string &subject = pool[random() % pool.size()];
        const RegMatch found = re.match(subject);
        ASSERT_FALSE(found.empty());
        ASSERT_EQ(found.group(0).end, subject.rfind('a', subject.size() - 11) + 11);
    }
    EXPECT_GT(Qor::RegexProbe::cache_changes(re), changes + 3);
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
}

// A search that fills a search cache that it made itself, with nearly a state for each byte it
// scanned there, gives the cache up until the searches without it have searched as many bytes
// as it scanned in that cache (4096 at least), not its whole subject, twice as many each
// further time. Searches that find their transitions for half their bytes, 4096 of them, start
// the back-off over; those that build for most of theirs do not.
TEST(Regex, SearchCacheBacksOffUntilItServesAgain)
{
    const Regex re("[ab]*a[ab]{200}");
    Qor::RegexProbe::limit_caches(re, 256 << 10);
    const Qor::RegexCachePolicy &policy = Qor::RegexProbe::search_policy(re);
    // Served by the first states, then thrashing.
    const std::string thrashing = std::string(5000, 'b') + random_ab(15000, 5);
    const std::string shorter = random_ab(64, 6);
    std::vector<std::string> served;
    for (unsigned i = 0; i < 4; ++i)
        served.push_back(random_ab(32, 50 + i));
    auto searched_until_retried = [&] {
        const std::size_t before = policy.searched_without();
        for (unsigned i = 0; i < 1000 && Qor::RegexProbe::cache_given_up(re); ++i)
            EXPECT_TRUE(re.match(shorter).empty());
        return policy.searched_without() - before;
    };

    EXPECT_FALSE(re.match(thrashing).empty());
    EXPECT_TRUE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(policy.backoff(), 2u);
    EXPECT_EQ(searched_until_retried(), 4096u);
    EXPECT_FALSE(re.match(thrashing).empty());
    EXPECT_EQ(policy.backoff(), 4u);
    EXPECT_EQ(searched_until_retried(), 8192u);

    // 4096 bytes of subjects that each build states for most of their bytes.
    for (unsigned i = 0; i < 128; ++i)
        EXPECT_TRUE(re.match(random_ab(32, 1000 + i)).empty());
    EXPECT_FALSE(Qor::RegexProbe::cache_given_up(re));
    EXPECT_EQ(policy.backoff(), 4u);

    // Searches without the cache show nothing; those that use it again show it serving.
    std::size_t searched = 0;
    for (unsigned i = 0; policy.backoff() > 1; ++i) {
        ASSERT_LT(i, 1000u);
        EXPECT_TRUE(re.match(served[i % served.size()]).empty());
        searched += served[i % served.size()].size();
    }
    EXPECT_EQ(searched, 4096u);
    EXPECT_FALSE(re.match(thrashing).empty());
    EXPECT_EQ(policy.backoff(), 2u);
    EXPECT_EQ(searched_until_retried(), 4096u);
}

// A search that gives the search cache up part way drops the misses it counted with the bytes it
// scanned: the first 4096 bytes that the cache serves once it is tried again start the back-off
// over, though the search missed its transitions for more than 2048 bytes.
TEST(Regex, ASearchThatGivesTheSearchCacheUpLeavesNoMissesBehind)
{
    const Regex re("[ab]*a[ab]{20}");
    Qor::RegexProbe::limit_caches(re, 512 << 10);
    const Qor::RegexCachePolicy &policy = Qor::RegexProbe::search_policy(re);
    EXPECT_FALSE(re.match(std::string(5000, 'b') + random_ab(15000, 5)).empty());
    EXPECT_EQ(policy.backoff(), 2u);
    const std::string without_a(64, 'b');
    for (unsigned i = 0; i < 1000 && Qor::RegexProbe::cache_given_up(re); ++i)
        EXPECT_TRUE(re.match(without_a).empty());
    std::size_t searched = 0;
    for (; searched < 3 * 4096 && policy.backoff() > 1; searched += without_a.size())
        EXPECT_TRUE(re.match(without_a).empty());
    EXPECT_EQ(searched, 4096u);
}

// A pattern of 256 byte classes, whose states are larger than the first chunk of their arena.
TEST(Regex, BuildsStatesLargerThanAChunkOfTheirArena)
{
    std::string pattern = "(";
    for (int c = 0; c < 256; ++c)
        pattern += std::string(c > 0 ? "|\\" : "\\") + char(c);
    pattern += ")*";
    std::string subject;
    for (int c = 255; c >= 0; --c)
        subject += char(c);
    for (Engine engine : {Engine::automatic, Engine::group_dfa}) {
        const RegMatch found = Qor::RegexProbe::with(pattern, engine).match(subject);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.group(0).length, 256u);
        EXPECT_EQ(found.group(1).begin, 0u);
    }
}

// Many threads, more than the working memories kept, search one pattern whose small caches
// fill, are replaced by fresh ones while other searches still read them, and are given up,
// while another looks at the memory they keep: every search still finds what the threads run
// alone find.
TEST(Regex, ManyThreadsSearchOnePatternWhoseCachesFillAndAreGivenUp)
{
    std::string runs_ended_by_c;
    for (int i = 0; i < 20; ++i)
        runs_ended_by_c += "[ab]*c";
    std::string runs;
    for (int i = 0; i < 20; ++i)
        runs += random_ab(100, unsigned(i)) + 'c';
    const struct {
        std::string pattern;
        std::vector<std::string> subjects;
        std::size_t limit;
        std::optional<bool> given_up; // where it depends on how the searches fall in time
    } cases[] = {
        // The group DFA is emptied, and given up.
        {"x([ab]*)a([ab]{10})",
         {'x' + random_ab(30, 30) + "xab", 'x' + random_ab(300, 300) + "xab",
          'x' + random_ab(3000, 3000) + "xab", 'x' + random_ab(1000, 1000) + "xab",
          'x' + random_ab(100, 100) + "xab"},
         64 << 10,
         true},
        // The search DFA is replaced again and again, and may be given up.
        {runs_ended_by_c,
         {"xx" + runs, runs.substr(0, 1000), 'x' + runs.substr(500)},
         4 << 10,
         std::nullopt},
    };
    for (const auto &c : cases) {
        std::vector<std::optional<std::string>> expected;
        for (const std::string &subject : c.subjects)
            expected.push_back(describe(
                Qor::RegexProbe::with(c.pattern, Engine::threads).match(subject), subject));
        const Regex re(c.pattern);
        Qor::RegexProbe::limit_caches(re, c.limit);
        std::vector<int> failures(24);
        std::atomic<std::size_t> searching{failures.size()};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < failures.size(); ++t)
            threads.emplace_back([&, t] {
                for (std::size_t i = 0; i < 3 * c.subjects.size(); ++i) {
                    const std::size_t s = (i + t) % c.subjects.size();
                    failures[t] += describe(re.match(c.subjects[s]), c.subjects[s]) != expected[s];
                }
                --searching;
            });
        // The hooks that look at the kept working memories take them as searches do.
        while (searching > 0) {
            Qor::RegexProbe::cache_memory(re);
            Qor::RegexProbe::working_memory(re);
        }
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(failures, std::vector<int>(failures.size())) << c.pattern;
        if (c.given_up) {
            EXPECT_EQ(Qor::RegexProbe::cache_given_up(re), *c.given_up) << c.pattern;
        }
    }
}

// Kept working memory holds no more than the caches or 1 MiB, the larger: beside a cache of
// 4.9 MB, four workspaces of a subject of 70 KB, each of 1 MiB and a little more, and once the
// cache is given up, none of them; nor the one of a search during which it is given up, which
// comes back to its slot only weighed.
TEST(Regex, KeepsWorkingMemoryWithinTheBudgetWhenTheCachesAreGivenUp)
{
    const Regex re = tail_regex(12, std::size_t(-1));
    const std::string subject = tail_subject(70000, 12, 4);
    const std::string groups = tail_groups(subject, 12);
    EXPECT_EQ(describe(re.match(subject), subject), groups);
    std::function<void(int)> at_once = [&](int searches) {
        Qor::RegexProbe::while_workspaces_busy(re, [&] {
            EXPECT_EQ(describe(re.match(subject), subject), groups);
            if (searches > 1)
                at_once(searches - 1);
        });
    };
    const std::size_t each = Qor::RegexProbe::working_memory(re);
    at_once(8);
    const std::size_t cache = Qor::RegexProbe::cache_memory(re);
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 4u);
    EXPECT_LE(Qor::RegexProbe::working_memory(re), cache);
    EXPECT_GT(Qor::RegexProbe::working_memory(re) + each, cache);

    EXPECT_GT(each, std::size_t(1) << 20);

    Qor::RegexProbe::give_up_caches(re);
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 0u);
    EXPECT_EQ(Qor::RegexProbe::cache_memory(re), 0u);
    EXPECT_EQ(describe(re.match(subject), subject), groups);
    EXPECT_LE(Qor::RegexProbe::working_memory(re), std::size_t(1) << 20);

    // Given up while a search has the one kept.
    const Regex given_up_during = tail_regex(12, std::size_t(-1));
    EXPECT_EQ(describe(given_up_during.match(subject), subject), groups);
    ASSERT_EQ(Qor::RegexProbe::workspaces_kept(given_up_during), 1u);
    Qor::RegexProbe::while_running_groups(
        given_up_during, [&] { Qor::RegexProbe::give_up_caches(given_up_during); });
    EXPECT_EQ(describe(given_up_during.match(subject), subject), groups);
    EXPECT_TRUE(Qor::RegexProbe::cache_given_up(given_up_during));
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(given_up_during), 0u);
}

// The working memory kept for later searches stays within its budget, 1 MiB where the caches
// hold less, after every search that returns one: two of 512 KB, for subjects of 60,000 bytes,
// are never both kept, whether the second is made while the first is lent to a search or
// searches that made their own return them at once.
TEST(Regex, KeepsWorkingMemoryWithinTheBudgetAfterEveryReturn)
{
    const std::string subject(60000, 'a');
    const std::size_t budget = std::size_t(1) << 20;
    {
        const Regex re("^(a*)$");
        EXPECT_EQ(re.match(subject).group(1).length, subject.size());
        const std::size_t each = Qor::RegexProbe::working_memory(re);
        EXPECT_LE(each, budget);
        EXPECT_GT(2 * each, budget);
        Qor::RegexProbe::while_workspaces_busy(
            re, [&] { EXPECT_EQ(re.match(subject).group(1).length, subject.size()); });
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
        EXPECT_LT(Qor::RegexProbe::cache_memory(re), budget);
    }
    for (unsigned round = 0; round < 20; ++round) {
        const Regex re("^(a*)$");
        const int threads = 8;
        std::latch started(threads);
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&] {
                started.arrive_and_wait();
                EXPECT_EQ(re.match(subject).group(1).length, subject.size());
            });
        for (std::thread &thread : running)
            thread.join();
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget) << round;
    }
}

// Searches that return at once, held at the moments of keeping their working memory in the
// orders that put the kept memory over its budget before: two that keep theirs anew at once,
// each of them alone within the budget, keep one; and where two that find room for small ones
// are joined by a third, larger one while a fourth has one of theirs lent, the third is not
// kept beside them, though it would fit without the lent one, nor is anything dropped when the
// fourth gives that back.
TEST(Regex, KeepsWorkingMemoryWithinTheBudgetWhateverTheOrderOfReturns)
{
    using Qor::Testing::RegexKeepSchedule;
    using Moment = RegexKeepSchedule::Moment;
    const std::size_t budget = std::size_t(1) << 20;
    const std::string small(20000, 'a'), large(40000, 'a');
    const auto searches = [](const Regex &re, const std::string &subject) {
        return [&re, &subject] {
            EXPECT_EQ(re.match(subject).group(1).length, subject.size());
        };
    };
    const auto memory_of = [](const std::string &subject) {
        const Regex re("^(a*)$");
        re.match(subject);
        return Qor::RegexProbe::working_memory(re);
    };
    const std::size_t small_memory = memory_of(small), large_memory = memory_of(large);
    ASSERT_GT(2 * large_memory, budget);
    ASSERT_LE(large_memory + small_memory, budget);
    ASSERT_GT(large_memory + 2 * small_memory, budget);
    // A, keeping its workspace anew, has found room for it; B, returning as it places it, waits
    // to weigh the kept memory with A's, and is let on with it.
    const auto keep_anew_at_once = [&](RegexKeepSchedule &schedule, const Regex &re,
                                       const std::string &subject) {
        EXPECT_EQ(schedule.start("A", searches(re, subject)), Moment::about_to_keep);
        EXPECT_EQ(schedule.step("A"), Moment::placing);
        EXPECT_EQ(schedule.start("B", searches(re, subject)), Moment::about_to_keep);
        EXPECT_EQ(schedule.step("B"), Moment::waiting_to_weigh);
        schedule.release("B");
        schedule.finish("A");
        return schedule.await("B");
    };
    {
        const Regex re("^(a*)$");
        {
            RegexKeepSchedule schedule(re);
            EXPECT_EQ(keep_anew_at_once(schedule, re, large), std::nullopt);
        }
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
    }
    {
        const Regex re("^(a*)$");
        {
            RegexKeepSchedule schedule(re);
            EXPECT_EQ(keep_anew_at_once(schedule, re, small), Moment::placing);
            // C takes the workspace that A kept.
            EXPECT_EQ(schedule.start("C", searches(re, small)), Moment::taken);
            EXPECT_EQ(schedule.step("C"), Moment::about_to_keep);
            EXPECT_EQ(schedule.start("D", searches(re, large)), Moment::about_to_keep);
            EXPECT_EQ(schedule.step("D"), Moment::waiting_to_weigh);
            schedule.release("D");
            schedule.finish("B");
            EXPECT_EQ(schedule.await("D"), std::nullopt);
            EXPECT_EQ(schedule.step("C"), Moment::giving_back);
            schedule.finish("C");
        }
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 2u);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
    }
}

// tail_regex(12), its caches unbounded, keeping the working memories of as many searches at
// once of a subject of length bytes beside the groups' cache that they built.
Regex with_kept_working_memories(std::size_t length, int workspaces)
{
    Regex re = tail_regex(12, std::size_t(-1));
    const std::string subject = tail_subject(length, 12, 4);
    std::function<void(int)> at_once = [&](int searches) {
        EXPECT_EQ(describe(re.match(subject), subject), tail_groups(subject, 12));
        if (searches > 1)
            Qor::RegexProbe::while_workspaces_busy(re, [&] { at_once(searches - 1); });
    };
    at_once(workspaces);
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), std::size_t(workspaces));
    return re;
}

// Searches held at the moments of taking and keeping their working memory, and of fitting the
// kept ones to a cache that changed, in the orders that put the kept memory over its budget
// before. Two searches that take the two kept, each of half the budget that is left once a
// cache changes, and look at the generations only after the change and a fitting, keep one;
// two fittings at once keep one; and a search that keeps its own anew as a fitting weighs one
// too large for the budget waits for the fitting, and is kept once that one is let go.
TEST(Regex, FitsTheKeptWorkingMemoryToACacheChangeWhateverTheOrder)
{
    using Qor::Testing::RegexKeepSchedule;
    using Moment = RegexKeepSchedule::Moment;
    const std::size_t budget = std::size_t(1) << 20;
    const std::string shorter = tail_subject(20, 12, 5);
    const auto search = [&](const Regex &re) {
        return [&] {
            EXPECT_EQ(describe(re.match(shorter), shorter), tail_groups(shorter, 12));
        };
    };
    const auto give_up = [](const Regex &re) {
        return [&re] {
            Qor::RegexProbe::give_up_caches(re);
        };
    };
    // A and B have taken the two kept when the groups' cache is replaced.
    {
        const Regex re = with_kept_working_memories(35000, 2);
        ASSERT_GT(Qor::RegexProbe::working_memory(re), budget);
        {
            RegexKeepSchedule schedule(re);
            EXPECT_EQ(schedule.start("A", search(re)), Moment::taken);
            EXPECT_EQ(schedule.start("B", search(re)), Moment::taken);
            // A search that makes its own fits the kept ones to the change: none, both are lent.
            Qor::RegexProbe::empty_groups_cache(re);
            search(re)();
            schedule.finish("A");
            schedule.finish("B");
        }
        EXPECT_LT(Qor::RegexProbe::cache_memory(re), budget);
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
    }
    // A fits the kept ones to the caches it gave up, B gives them up as A has taken the first.
    {
        const Regex re = with_kept_working_memories(35000, 2);
        ASSERT_GT(Qor::RegexProbe::working_memory(re), budget);
        {
            RegexKeepSchedule schedule(re);
            EXPECT_EQ(schedule.start("A", give_up(re)), Moment::fitting);
            EXPECT_EQ(schedule.start("B", give_up(re)), Moment::waiting_to_weigh);
            schedule.finish("A");
            schedule.finish("B");
        }
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
    }
    // B, keeping its own anew, weighs the kept memory while A fits the one kept, too large for
    // the caches that A gave up.
    {
        const Regex re = with_kept_working_memories(70000, 1);
        ASSERT_GT(Qor::RegexProbe::working_memory(re), budget);
        {
            RegexKeepSchedule schedule(re);
            // B makes its own while C has the one kept, which C gives back.
            EXPECT_EQ(schedule.start("C", search(re)), Moment::taken);
            EXPECT_EQ(schedule.start("B", search(re)), Moment::about_to_keep);
            schedule.finish("C");
            EXPECT_EQ(schedule.start("A", give_up(re)), Moment::fitting);
            EXPECT_EQ(schedule.step("B"), Moment::waiting_to_weigh);
            schedule.finish("A");
            schedule.finish("B");
        }
        EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
        EXPECT_LE(Qor::RegexProbe::working_memory(re), budget);
    }
}

// A workspace lent to a search that grows it, or to one that fails, gives its slot up to the
// next that is kept: after more such searches than slots, a search still keeps its own.
TEST(Regex, FreesTheSlotOfAWorkspaceThatGrewOrWhoseSearchFailed)
{
    const Regex re(logo_pattern);
    auto line = [](std::size_t length) {
        return "  <text x=\"120\" y=\"48\">" + std::string(length, 'G') + "</text>";
    };
    for (std::size_t length = 16; length <= 16 << 10; length *= 2)
        EXPECT_FALSE(re.match(line(length)).empty()) << length;
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);

    const std::string subject = line(16);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(re.match(subject).empty());
        bool failed = false;
        AllocationHooks::fail_after_allocations(0);
        try {
            re.match(subject);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        AllocationHooks::disarm();
        EXPECT_TRUE(failed) << i;
    }
    EXPECT_FALSE(re.match(subject).empty());
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
}

// A warm search on one thread works in the memory that the one before kept, and allocates only
// its result: also where that memory is larger than the caches, as for a line of a few KB.
TEST(Regex, AWarmSearchAllocatesOnlyItsResult)
{
    const std::string pattern = "^(GET|POST|PUT) (/[^ ?]*)(\\?[^ ]*)? HTTP/([0-9]\\.[0-9])$";
    const std::string subject = "GET /" + std::string(3000, 'p') + "?q=1 HTTP/1.1";
    const std::optional<std::string> groups = "0-3018 0-3 4-3005 3005-3009 3015-3018";
    const Regex re(pattern);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(describe(re.match(subject), subject), groups);
    ASSERT_GT(Qor::RegexProbe::working_memory(re), Qor::RegexProbe::cache_memory(re));
    const std::uint64_t before_search = AllocationHooks::made_on_this_thread();
    const RegMatch found = re.match(subject);
    const std::uint64_t after_search = AllocationHooks::made_on_this_thread();
    const RegMatch copy = found;
    EXPECT_EQ(after_search - before_search, AllocationHooks::made_on_this_thread() - after_search);
    EXPECT_EQ(describe(copy, subject), groups);
}

// A search that finds every working memory kept taken by others, as one of many threads may,
// makes its own: in as many allocations beside its result for a line of 3 KB as for one of 20
// bytes, room for its run made at once rather than grown to it.
TEST(Regex, ASearchThatMakesItsWorkingMemoryMakesItAtOnce)
{
    const Regex re("^(GET|POST|PUT) (/[^ ?]*)(\\?[^ ]*)? HTTP/([0-9]\\.[0-9])$");
    auto made_by = [](const Regex &re, const std::string &subject) {
        const std::uint64_t before = AllocationHooks::made_on_this_thread();
        EXPECT_FALSE(re.match(subject).empty());
        return AllocationHooks::made_on_this_thread() - before;
    };
    auto working_memory_made = [&](const std::string &subject) {
        made_by(re, subject);
        const std::uint64_t warm = made_by(re, subject);
        std::uint64_t made = 0;
        // Each search keeps a working memory in a free slot, which the next level takes.
        std::function<void()> take_slots = [&] {
            if (Qor::RegexProbe::workspaces_kept(re) == 0) {
                made = made_by(re, subject) - warm;
                return;
            }
            Qor::RegexProbe::while_workspaces_busy(re, [&] {
                made_by(re, subject);
                take_slots();
            });
        };
        take_slots();
        return made;
    };
    const std::uint64_t short_line = working_memory_made("GET /p?q=1 HTTP/1.1");
    EXPECT_GT(short_line, 0u);
    EXPECT_EQ(working_memory_made("GET /" + std::string(3000, 'p') + "?q=1 HTTP/1.1"), short_line);
}

// A search that keeps its working memory as another replaces a cache keeps none of the
// generation replaced: it looks at the generations again once the working memory is kept.
TEST(Regex, KeepsNoCacheReplacedWhileItsWorkingMemoryIsKept)
{
    const std::string subject = "  <text x=\"120\" y=\"48\">GREETINGS</text>";
    const Regex re(logo_pattern);
    EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
    ASSERT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
    // Between searches a kept working memory may hold what a replaced cache held.
    Qor::RegexProbe::empty_groups_cache(re);
    EXPECT_GT(Qor::RegexProbe::replaced_cache_memory(re), 0u);
    EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
    EXPECT_EQ(Qor::RegexProbe::replaced_cache_memory(re), 0u);

    Qor::RegexProbe::while_keeping(re, [&] { Qor::RegexProbe::empty_groups_cache(re); });
    EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
    EXPECT_EQ(Qor::RegexProbe::replaced_cache_memory(re), 0u);

    // Nor where the search that replaced it fails: it lets go of it as any search does. Each of
    // the two kept holds the generation that it replaces.
    Qor::RegexProbe::at_keep_moments(re, {});
    EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
    Qor::RegexProbe::while_workspaces_busy(
        re, [&] { EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32"); });
    ASSERT_EQ(Qor::RegexProbe::workspaces_kept(re), 2u);
    Qor::RegexProbe::while_running_groups(re, [&] {
        Qor::RegexProbe::empty_groups_cache(re);
        AllocationHooks::fail_after_allocations(0);
    });
    EXPECT_THROW(re.match(subject), std::bad_alloc);
    AllocationHooks::disarm();
    EXPECT_EQ(Qor::RegexProbe::workspaces_kept(re), 1u);
    EXPECT_EQ(Qor::RegexProbe::replaced_cache_memory(re), 0u);
}

// Searches that build nothing tell the groups' cache nothing, once it has paid for its states,
// until the searches in one working memory have searched 4096 bytes: searches at once on other
// cores write nothing that they share.
TEST(Regex, SearchesThatBuildNothingTellTheCacheInBatches)
{
    const std::string subject = "  <text x=\"120\" y=\"48\">GREETINGS</text>";
    const std::size_t run = 37; // from the start of the match
    const Regex re(logo_pattern);
    // The number of searches until one tells the cache, up to 1000.
    auto searches_until_told = [&] {
        const std::size_t told = Qor::RegexProbe::groups_bytes_told(re);
        std::size_t searches = 0;
        while (Qor::RegexProbe::groups_bytes_told(re) == told && searches < 1000) {
            EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
            ++searches;
        }
        return searches;
    };
    // Each search tells a cache that has not paid for its states yet.
    EXPECT_EQ(searches_until_told(), 1u);
    EXPECT_EQ(searches_until_told(), 1u);
    unsigned paid_after = 0;
    while (searches_until_told() == 1)
        ASSERT_LT(++paid_after, 100u);
    const std::size_t told = Qor::RegexProbe::groups_bytes_told(re);
    EXPECT_EQ(searches_until_told(), 4096 / run + 1);
    EXPECT_EQ(Qor::RegexProbe::groups_bytes_told(re), told + (4096 / run + 1) * run);
    // Nor does a search whose working memory finds no slot free, and is dropped.
    Qor::RegexProbe::while_workspaces_busy(re, [&] {
        std::function<void(int)> at_once = [&](int searches) {
            Qor::RegexProbe::while_workspaces_busy(re, [&] {
                const std::size_t before = Qor::RegexProbe::groups_bytes_told(re);
                EXPECT_EQ(describe(re.match(subject), subject), "2-39 11-14 19-21 23-32");
                EXPECT_EQ(Qor::RegexProbe::groups_bytes_told(re), before) << searches;
                if (searches > 1)
                    at_once(searches - 1);
            });
        };
        at_once(12);
    });
}

// A search's working memory is kept for the next only where it is small: a long subject's is
// freed when the search ends.
TEST(Regex, KeepsOnlyASmallWorkingMemory)
{
    const std::string pattern = repeated_groups(50);
    const Regex re = Qor::RegexProbe::with(pattern, Engine::group_dfa);
    const std::string longer = random_ab(300000, 5) + 'c', shorter = "abc";
    EXPECT_EQ(re.match(longer).group(0).length, longer.size());
    EXPECT_EQ(Qor::RegexProbe::working_memory(re), 0u);
    EXPECT_EQ(re.match(shorter).group(0).length, 3u);
    EXPECT_GT(Qor::RegexProbe::working_memory(re), 0u);
    EXPECT_LT(Qor::RegexProbe::working_memory(re), std::size_t(1) << 20);
}

// A path search keeps only the visits that threads to come may make again. Here every branch
// not tried yet leaves the loop, and so its state, at once: the search's memory grows with the
// subject by the branches alone, so that a search of 12,000 bytes leaves its memory for the
// next rather than hand back megabytes.
TEST(Regex, PathSearchKeepsOnlyTheVisitsThatMayRecur)
{
    const Regex re("^([ab]*)a([ab]{10})$");
    const std::string subject = random_ab(12000, 5) + 'a' + random_ab(10, 6);
    Qor::RegexPathSearch paths(Qor::RegexProbe::program(re));
    RegMatch found;
    ASSERT_EQ(paths.run(subject, 0, std::string::npos, std::size_t(1) << 30, found),
              Qor::RegexPathSearch::Outcome::found);
    EXPECT_EQ(describe(found, subject), "0-12011 0-12000 12001-12011");
    EXPECT_LT(paths.memory(), 80 * subject.size());
}

// The table of visits of a path search has room for those of a search of a few hundred bytes,
// which makes no room in it again and again.
TEST(Regex, PathSearchOfAFewHundredBytesKeepsItsVisitsWhole)
{
    const Regex re("^([ab]*)a([ab]{10})$");
    Qor::RegexPathSearch paths(Qor::RegexProbe::program(re));
    for (unsigned i = 0; i < 3; ++i) {
        const std::string subject = random_ab(400, 5 + i) + 'a' + random_ab(10, 6);
        RegMatch found;
        ASSERT_EQ(paths.run(subject, 0, std::string::npos, std::size_t(1) << 30, found),
                  Qor::RegexPathSearch::Outcome::found);
        EXPECT_EQ(describe(found, subject), "0-411 0-400 401-411");
        // The first makes the table.
        EXPECT_EQ(paths.sweeps(), i == 0 ? 1u : 0u) << i;
    }
}

TEST(Regex, ArbitraryPatternsCompileOrFailCleanly)
{
    const std::string bytes = "ab()[]^$|*+?{}\\-.,019\xE9";
    std::mt19937 random(11);
    for (int i = 0; i < 5000; ++i) {
        std::string pattern, subject;
        for (std::size_t n = random() % 14; n > 0; --n)
            pattern += bytes[random() % bytes.size()];
        for (std::size_t n = random() % 8; n > 0; --n)
            subject += bytes[random() % bytes.size()];
        try {
            Regex re(pattern);
            RegMatch m = re.match(subject);
            if (!m.empty()) {
                EXPECT_LE(m.group(0).end, subject.size()) << pattern;
            }
        } catch (const bad_regex &) {
        }
    }
}

// The code of a regex, read back from its listing.
std::string code_of(const Regex &re)
{
    std::istringstream listing(re.disassemble());
    std::string code, line;
    while (std::getline(listing, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.find_first_not_of(' ') >= 15)
            continue;
        std::istringstream dump(line.substr(colon + 1, line.find("  ", colon) - colon - 1));
        unsigned byte;
        while (dump >> std::hex >> byte)
            code += static_cast<char>(byte);
    }
    return code;
}

// "begin-end" per group as describe() writes them, from the reference's groups.
std::optional<std::string> describe(const std::optional<RegexReference::Groups> &groups)
{
    if (!groups)
        return std::nullopt;
    std::string text;
    for (const RegexReference::Group &g : *groups) {
        if (!text.empty())
            text += ' ';
        text += g.match ? std::to_string(g.begin) + '-' + std::to_string(g.end) : "-";
    }
    return text;
}

// A long pattern keeps more of a search's working memory: beyond 1 MiB, 512 bytes per byte of
// its code.
TEST(Regex, KeepsMoreWorkingMemoryForLongCode)
{
    const std::string pattern = repeated_groups(200);
    const std::size_t allowance = (std::size_t(1) << 20) + 512 * code_of(Regex(pattern)).size();
    const Regex re = Qor::RegexProbe::with(pattern, Engine::group_dfa);
    const std::string subject = random_ab(150000, 5) + 'c';
    EXPECT_EQ(re.match(subject).group(0).length, subject.size());
    EXPECT_GT(Qor::RegexProbe::working_memory(re), std::size_t(1) << 20);
    EXPECT_LE(Qor::RegexProbe::working_memory(re), allowance);
    const std::string longer = random_ab(600000, 5) + 'c';
    EXPECT_EQ(re.match(longer).group(0).length, longer.size());
    EXPECT_EQ(Qor::RegexProbe::working_memory(re), 0u);
}

// Once a search has made its result, nothing that follows allocates, so that running out of
// memory then cannot lose it: not even putting back working memory that it made itself
// because searches at once had taken the kept ones.
TEST(Regex, KeepsItsResultWhereMemoryRunsOutOnceItIsMade)
{
    const std::string pattern = "(a)(b)(c)(d)(e)(f)", subject = "xabcdef";
    const std::optional<std::string> expected = "1-7 1-2 2-3 3-4 4-5 5-6 6-7";
    const Regex re(pattern);
    EXPECT_EQ(describe(re.match(subject), subject), expected);
    Qor::RegexProbe::while_workspaces_busy(re, [&] {
        RegMatch found;
        AllocationHooks::fail_after_block_of(7 * sizeof(RegMatch::Group));
        try {
            found = re.match(subject);
        } catch (const std::bad_alloc &) {
        }
        AllocationHooks::disarm();
        EXPECT_EQ(describe(found, subject), expected);
    });
    EXPECT_EQ(describe(re.match(subject), subject), expected);
}

// A search that runs out of memory part way, as it builds states that other searches would
// share or as it works in memory of its own, leaves the Regex whole: every later search of it
// and of a copy made before, on that subject and on others, finds what a fresh Regex finds.
// Each allocation of the search fails in turn, in a fresh Regex and in one whose caches earlier
// searches filled, with each engine that keeps what it builds for later searches.
TEST(Regex, SearchesThatRunOutOfMemoryLeaveTheRegexWhole)
{
    static const std::vector<Engine> keeping_engines = {Engine::automatic, Engine::paths,
                                                        Engine::deciding_dfa, Engine::small_caches};
    struct Case {
        std::string pattern;
        std::vector<std::string> subjects; // the first is the one searched as memory runs out
        std::vector<Engine> engines = keeping_engines;
    };
    const Case cases[] = {
        {logo_pattern, {"  <text x=\"120\" y=\"48\">GREETINGS</text>", "<text x=\"1\" y=\"\">"}},
        {"^([ab]*)a([ab]{3})$", {"abbaabab", "aaaa", "babb"}},
        // Beyond 64 groups, sets of groups are trees of nodes shared in the cache.
        {repeated_groups(70), {"xababc", "abcabc", "c"}, {Engine::automatic, Engine::paths}},
        {"(a+c?)*", {"aabbcbc", "acaac", "bbb"}},
        {"(a*)+(b*)*", {"aabbab", "bbaab", "ab"}},
        {"[bc]*(a*){1,}c", {"cc", "bcac", "aac"}},
        {"((a)|(b)|(ab))*(c|(a)b)", {"ababcab", "abbab", "cc"}},
        {"(|a|ab)(c|bcd|)(d*)", {"abcd", "acdd", "dd"}},
        {"x(a|)+(|b)*y|x(ab|)*", {"xababy", "xaby", "xab"}},
    };
    for (const Case &c : cases) {
        for (const Engine engine : c.engines) {
            std::vector<std::optional<std::string>> expected;
            for (const std::string &subject : c.subjects)
                expected.push_back(
                    describe(Qor::RegexProbe::with(c.pattern, engine).match(subject), subject));
            for (const bool searched_before : {false, true}) {
                struct Searched {
                    Regex re, copy;
                };
                const auto make = [&] {
                    Searched made{Qor::RegexProbe::with(c.pattern, engine),
                                  Qor::RegexProbe::with(c.pattern, engine)};
                    made.copy = made.re;
                    // What the first match works out of the code, whatever the subject, is made
                    // first.
                    EXPECT_TRUE(made.re.match("").empty());
                    if (searched_before)
                        for (std::size_t i = 1; i < c.subjects.size(); ++i)
                            made.re.match(c.subjects[i]);
                    return made;
                };
                const auto search = [&](Searched &made) {
                    made.re.match(c.subjects[0]);
                };
                const auto check = [&](Searched &made, std::size_t allocations) {
                    for (int round = 0; round < 2; ++round)
                        for (std::size_t i = 0; i < c.subjects.size(); ++i) {
                            const Regex &re = round == 0 ? made.re : made.copy;
                            EXPECT_EQ(describe(re.match(c.subjects[i]), c.subjects[i]), expected[i])
                                << c.pattern << " on " << c.subjects[i] << " with engine "
                                << int(engine) << (searched_before ? ", searched before," : ",")
                                << (round == 0 ? "" : " by a copy,") << " after " << allocations
                                << " allocations";
                        }
                };
                EXPECT_GT(AllocationHooks::fail_each_in_turn(make, search, check), 0u) << c.pattern;
            }
        }
    }
}

// Where many paths reach the end with different groups, the best groups win, however many
// paths tie on the groups before.
TEST(Regex, GroupsAreTheBestOfAllPaths)
{
    const std::string nine_a(9, 'a'), thirty_a(30, 'a');
    std::string twenty_optional;
    for (int g = 1; g <= 20; ++g)
        twenty_optional += "(a?)";
    std::string twenty_expected = "0-30";
    for (int g = 1; g <= 20; ++g)
        twenty_expected += ' ' + std::to_string(g - 1) + '-' + std::to_string(g);
    const MatchCase cases[] = {
        {"(.*)(a{,4}()?){2}", "aaaaa", "0-5 0-5 5-5 5-5"},
        {"(.+)(|a(|aa?)?){3}", "aaaa", "0-4 0-4 4-4 -"},
        {".{,10}(.{,10}a?)", nine_a, "0-9 0-9"},
        {"(a?){20}(a?){20}", thirty_a, "0-30 0-1 10-11"},
        {"(a?){1000}(a?){1000}", std::string(1000, 'a'), "0-1000 0-1 1-2"},
        {twenty_optional + "(a*)", thirty_a, twenty_expected + " 20-30"},
        {"(a|ab)(c|bcd)(d*)", "abcd", "0-4 0-2 2-3 3-4"},
        {"((a)|b)+", "ba", "0-2 0-1 1-2"},
        {"(a*)*(b)", "aab", "0-3 0-2 2-3"},
        {"(()|a)+b", "aab", "0-3 0-1 1-1"},
        {"(a|())*(b)", "ab", "0-2 0-1 1-1 1-2"},
    };
    for (const MatchCase &c : cases) {
        EXPECT_EQ(match(c.pattern, c.subject), c.groups)
            << "pattern '" << c.pattern << "' on '" << c.subject << "'";
        if (c.subject.size() <= 9) {
            std::optional<RegexReference::Groups> groups;
            ASSERT_TRUE(RegexReference(c.pattern).match(c.subject, 1000000, groups));
            EXPECT_EQ(describe(groups), c.groups) << "the reference, pattern '" << c.pattern << "'";
        }
    }
}

// Random patterns compiled by the regex and by the reference, and their matches compared with
// every engine.
TEST(Regex, AgreesWithTheReference)
{
    std::mt19937 random(20240607);
    Qor::Testing::RegexPatternMaker maker([&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    });
    const Engine engines[] = {Engine::automatic,    Engine::paths,   Engine::group_dfa,
                              Engine::deciding_dfa, Engine::threads, Engine::small_caches};
    int compared = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string pattern = maker.make();
        const RegexReference reference(pattern);
        ASSERT_EQ(code_of(Regex(pattern)), reference.code()) << "pattern '" << pattern << "'";
        std::vector<Regex> regexes;
        for (Engine engine : engines)
            regexes.push_back(Qor::RegexProbe::with(pattern, engine));
        for (int j = 0; j < 3; ++j) {
            // Longer subjects let several starts race at once.
            const std::string subject = maker.subject(j < 2 ? 6 : 10);
            std::optional<RegexReference::Groups> groups;
            if (!reference.match(subject, 20000, groups))
                continue;
            ++compared;
            const auto expected = describe(groups);
            for (std::size_t e = 0; e < regexes.size(); ++e)
                ASSERT_EQ(describe(regexes[e].match(subject), subject), expected)
                    << "pattern '" << pattern << "' on '" << subject << "' with engine "
                    << int(engines[e]);
        }
    }
    // The reference gives up on a few patterns whose paths are too many.
    EXPECT_GT(compared, 4000);
}

} // namespace
