/*
 * Checks the string helpers against fixed tables and by a round trip over all byte values. Most
 * tests loop over rows of input and expected result, and print the row's input on a failure so
 * that it can be found. Strings that contain a null byte are built with an explicit length, since
 * a literal taken as a C string would stop there. The tests share no state and can run in any
 * order.
 */
#include "strings/utils.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Pieces = std::vector<std::string>;

// Reduces a comparison result to -1, 0 or 1, since its size carries no promise: 5 becomes 1 - 0 =
// 1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(StringUtils, CaseInsensitiveComparison)
{
    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "ABD", -1},
        {"abc", "AB", 1},
        {"AB", "abc", -1},
        {"", "", 0},
        {"Hello", "hELLO", 0},
        {"", "a", -1},
        // A proper prefix sorts first whatever byte follows it.
        {std::string("a\0", 2), "a", 1},
        {"a\xc8", "a", 1},
        {"a", "a\xc8", -1},
        {"[", "a", -1}, // '[' lies between the upper- and lower-case letters
    };
    for (const auto &c : cases)
        EXPECT_EQ(sign(strcasecmp(c.a, c.b)), c.sign) << c.a << " <> " << c.b;
}

TEST(StringUtils, CaseMappingAndClassesAreAscii)
{
    // The bytes 0xC4 and 0xE4 are a capital and a small letter in Latin-1, so a mapping that went
    // beyond ASCII would change them.
    EXPECT_EQ(tolower("MiXeD 1\xc4"), "mixed 1\xc4");
    EXPECT_EQ(toupper("MiXeD 1\xe4"), "MIXED 1\xe4");

    EXPECT_TRUE(isdigit("0123456789"));
    EXPECT_FALSE(isdigit("12a"));
    EXPECT_FALSE(isdigit("\xb2")); // superscript two in Latin-1
    EXPECT_TRUE(isalpha("abcXYZ"));
    EXPECT_FALSE(isalpha("ab1"));
    EXPECT_FALSE(isalpha("\xe4"));
    EXPECT_TRUE(isalnum("ab12"));
    EXPECT_FALSE(isalnum("ab_12"));
    // With no byte to break the rule, the empty string belongs to each class.
    EXPECT_TRUE(isdigit(""));
    EXPECT_TRUE(isalpha(""));
    EXPECT_TRUE(isalnum(""));
}

TEST(StringUtils, Strip)
{
    EXPECT_EQ(strip(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(strip("ab"), "ab");
    EXPECT_EQ(strip(" \t\r\n"), "");
    EXPECT_EQ(strip(""), "");
    EXPECT_EQ(strip("\va\f"), "\va\f"); // only the four blanks are stripped
}

TEST(StringUtils, CEscape)
{
    EXPECT_EQ(c_escape("\x01\xc8", true), "\\001\\310");
    // With escape_8bit off, 0xC8 passes through raw while the control byte is still escaped.
    EXPECT_EQ(c_escape("\x01\xc8", false), "\\001\xc8");
    EXPECT_EQ(c_escape("\n\t\r\b\v\a\f\"'\\", false), "\\n\\t\\r\\b\\v\\a\\f\\\"\\'\\\\");
    // 0x1f is the last control byte below the space and 0x7f is left alone, so the row covers both
    // sides of the test for ordinary bytes.
    EXPECT_EQ(c_escape(std::string("\0\x1f\x7f", 3), true), "\\000\\037\x7f");
    EXPECT_EQ(c_escape("plain text", true), "plain text");
    // Quotes, backslashes and bytes from 128 stay as they are.
    EXPECT_EQ(escape_controls(std::string("\"a\n\tb\\n'\0\x1f\x7f\xc3\xa4", 13)),
              "\"a\\n\\tb\\n'\\000\\037\x7f\xc3\xa4");
}

TEST(StringUtils, CUnescape)
{
    // Hexadecimal 4a is 74, J, and octal 101 is 65, A.
    EXPECT_EQ(c_unescape("\\x4a\\101\\n"), "JA\n");
    EXPECT_EQ(c_unescape("\\xfF\\377\\000"), std::string("\xff\xff\0", 3));
    EXPECT_EQ(c_unescape("\\\"\\'\\\\\\t\\r\\b\\v\\a\\f"), "\"'\\\t\r\b\v\a\f");
    // The rows cover digits cut short, a digit outside its base, an octal value above 377, an
    // unknown letter and a backslash with nothing after it.
    for (const char *bad : {"\\x4", "\\x4g", "\\x", "\\400", "\\08", "\\01", "\\q", "a\\", "\\"}) {
        try {
            c_unescape(bad);
            // Reached only when no exception came, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "c_unescape") << bad;
        }
    }
}

TEST(StringUtils, EscapeRoundTripsEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Both modes must decode to the same bytes, though only one of them leaves bytes from 128 in
    // the escaped text.
    for (bool escape_8bit : {true, false}) {
        std::string escaped = c_escape(all, escape_8bit);
        EXPECT_EQ(c_unescape(escaped), all);
        for (char c : escaped) {
            auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 32 && (b < 128 || !escape_8bit)) << int(b);
        }
    }
    // Alone in its string, each escape ends exactly at the end of the input, where the length
    // checks of the decoder are tightest.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(c_unescape(c_escape(one, true)), one) << b;
    }
}

TEST(StringUtils, Split)
{
    // The limit rows show that leading separators vanish while trailing ones stay in the unsplit
    // rest: ":a::b:" with limit 0 gives "a::b:". A text of separators alone gives nothing, even
    // with limit 0.
    const struct {
        std::string text, separators;
        int max_split;
        Pieces expected;
    } cases[] = {
        {":a::b:", ":", -1, {"a", "b"}},
        {":a::b:", ":", 0, {"a::b:"}},
        {":a::b:", ":", 1, {"a", "b:"}},
        {"a b  c ", " ", 1, {"a", "b  c "}},
        {"a b\tc", " \t", -1, {"a", "b", "c"}},
        {"a b", "", -1, {"a b"}},
        {"", ":", -1, {}},
        {":::", ":", -1, {}},
        {":::", ":", 0, {}},
        {"abc", ":", 0, {"abc"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split(c.text, c.separators, c.max_split), c.expected)
            << "'" << c.text << "' at '" << c.separators << "' limit " << c.max_split;
    EXPECT_THAT(split("/usr/bin:/bin", ':'), ElementsAre("/usr/bin", "/bin"));
}

TEST(StringUtils, SplitFields)
{
    // A separator at either end adds an empty field, so "," alone gives two. The "a," row with
    // limit 1 shows that the rest may itself be empty.
    const struct {
        std::string text, separator;
        int max_split;
        Pieces expected;
    } cases[] = {
        {"a,,b", ",", -1, {"a", "", "b"}},
        {"a,", ",", -1, {"a", ""}},
        {",a", ",", -1, {"", "a"}},
        {",", ",", -1, {"", ""}},
        {"", ",", -1, {}},
        {"a,b,c", ",", 0, {"a,b,c"}},
        {"a,b,c", ",", 1, {"a", "b,c"}},
        {"a,", ",", 1, {"a", ""}},
        {"a::b::", "::", -1, {"a", "b", ""}},
        {"a:b", "::", -1, {"a:b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split_fields(c.text, c.separator, c.max_split), c.expected)
            << "'" << c.text << "' at '" << c.separator << "' limit " << c.max_split;
    EXPECT_THAT(split_fields("1.2.", '.'), ElementsAre("1", "2", ""));
}

TEST(StringUtils, SplitAtString)
{
    // Matches are taken from the left and do not overlap: in "---" the first two dashes are the
    // separator and the third is a piece.
    const struct {
        std::string text, separator;
        int max_split;
        Pieces expected;
    } cases[] = {
        {"--a----b--", "--", -1, {"a", "b"}},
        {"--a----b--", "--", 0, {"a----b--"}},
        {"--a----b--", "--", 1, {"a", "b--"}},
        {"a-b", "--", -1, {"a-b"}},
        {"---", "--", -1, {"-"}},
        {"", "--", -1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split_at_string(c.text, c.separator, c.max_split), c.expected)
            << "'" << c.text << "' at '" << c.separator << "' limit " << c.max_split;
}

TEST(StringUtils, EmptyWholeSeparatorIsRejected)
{
    // The text is not empty here, so the exception can come only from the separator.
    EXPECT_THROW(split_fields("abc", ""), std::invalid_argument);
    EXPECT_THROW(split_at_string("abc", ""), std::invalid_argument);
    // An empty text is no error, as opposed to an empty separator.
    EXPECT_THAT(split_fields("", ","), IsEmpty());
}

} // namespace
} // namespace Qor
