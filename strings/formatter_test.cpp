/*
 * Checks the text that format() and Formatter produce and the errors they raise, mostly against
 * literal strings. format() takes its arguments in one call, while a Formatter is fed one argument
 * at a time and read with str(), so the tests of position and copying use it directly. The last
 * test writes out no results: it gives the same spec to lexical_cast and requires equal text.
 */
#include "strings/format_error.h"
#include "strings/format_mismatch.h"
#include "strings/formatter.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace Qor {
namespace {

TEST(FormatTest, ConvertsEachArgumentByItsType)
{
    EXPECT_EQ(format(".%03d", 7), ".007");
    EXPECT_EQ(format("%dx%d", 640, 480), "640x480");
    EXPECT_EQ(format("%c%02d", '-', 5), "-05");
    EXPECT_EQ(format("%s", 42), "42");
    EXPECT_EQ(format("%d", true), "1");
    EXPECT_EQ(format("%s", true), "true");
    // The argument's own type decides the range, with no length modifier: 4000000000 is above
    // INT_MAX and would come out negative if narrowed to int.
    EXPECT_EQ(format("%d %d %d", short(-1), 4000000000u, std::int64_t(1) << 40),
              "-1 4000000000 1099511627776");
    EXPECT_EQ(format("%s: %s", "place", std::string("text")), "place: text");
    EXPECT_EQ(format("BlendFactor(%#x)", 0x302), "BlendFactor(0x302)");
    EXPECT_EQ(format("%d %s %c %.2f %x %s %s %s", 1, "two", '3', 4.0, 255, 6u, 7L, 'x'),
              "1 two 3 4.00 ff 6 7 x");
}

TEST(FormatTest, LiteralTextAndPercents)
{
    EXPECT_EQ(format("50%%"), "50%");
    EXPECT_EQ(format("no conversions"), "no conversions");
    EXPECT_EQ(format(""), "");
    EXPECT_EQ(format("%d%% done, %s left.", 90, "little"), "90% done, little left.");
    EXPECT_EQ(format("%%%d%%", 5), "%5%");
}

struct ErrorCase {
    // Deferred, so that the exception arises inside the loop's try and not while the table is
    // built.
    std::function<std::string()> call;
    std::string message;
};

TEST(FormatTest, MalformedFormatsAndArgumentCounts)
{
    // For a rejected spec the message is its text after the percent, up to the first letter: "%ld"
    // gives "l", without the d.
    const ErrorCase cases[] = {
        {[] { return format("%"); }, "Malformed format string"},
        {[] { return format("%d %", 1); }, "Malformed format string"},
        {[] { return format("abc%5", 1); }, "Malformed format string"},
        {[] { return format("%s: %s", "one"); }, "Too few arguments for format"},
        {[] { return format("%d"); }, "Too few arguments for format"},
        {[] { return format("plain", 1); }, "Too many arguments for format"},
        {[] { return format("%d", 1, 2); }, "Too many arguments for format"},
        {[] { return format("%ld", 1L); }, "l"},
        {[] { return format("% d", 1); }, " d"},
        {[] { return format("%Q", 1); }, "Q"},
        {[] { return format("%4000000000d", 1); }, "4000000000d"},
        {[] { return format("x%.400000000f", 1.0); }, ".400000000f"},
    };
    for (const auto &c : cases) {
        try {
            std::string result = c.call();
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "expected '" << c.message << "', got '" << result << "'";
        } catch (const format_error &e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(FormatTest, LonePercentAtTheEndFailsInTheConstructor)
{
    EXPECT_THROW(Formatter("text %"), format_error);
    Formatter formatter("%d then %");
    // The constructor stops at %d; the lone percent is met only when the text after the first
    // argument is scanned.
    EXPECT_THROW(formatter(1), format_error);
}

TEST(FormatTest, ConversionErrorsPassThrough)
{
    EXPECT_THROW(format("%d", std::string("x")), format_mismatch);
    EXPECT_THROW(format("%c", 1.5), format_mismatch);
}

TEST(FormatterTest, BuildsOneArgumentAtATime)
{
    Formatter formatter("(%d, %d)");
    // Asking too early must not spoil the formatter, which goes on to take both arguments.
    EXPECT_THROW(formatter.str(), format_error);
    formatter(1)(2);
    EXPECT_EQ(formatter.str(), "(1, 2)");
    EXPECT_EQ(formatter.str(), "(1, 2)");
}

TEST(FormatterTest, CopiesKeepTheirPosition)
{
    Formatter original("%s-%s");
    original("a");
    // Copied with "a-" written and the second %s pending; from here each goes on alone.
    Formatter copy(original);
    original("b");
    copy("c");
    EXPECT_EQ(original.str(), "a-b");
    EXPECT_EQ(copy.str(), "a-c");
    copy = original;
    EXPECT_EQ(copy.str(), "a-b");
}

// The smallest subnormal is 4.94e-324; its shortest text "5e-324" must not decide the rounding.
TEST(FormatTest, SubnormalsRoundAsTheirExactValue)
{
    // Padding the shortest text to two digits would give 5.0e-324.
    EXPECT_EQ(format("%.1e", 5e-324), "4.9e-324");
    EXPECT_EQ(format("%.2e", -5e-324), "-4.94e-324");
}

// format() writes simple integer conversions itself; they must read as the converter writes them.
TEST(FormatTest, IntegerShortcutsMatchTheConverter)
{
    const char *const specs[] = {"%d",   "%i",  "%u",    "%x",   "%X",    "%02X",   "%5d",
                                 "%05d", "%0d", "%007x", "%12u", "%999d", "%1000d", "%-5d",
                                 "%+d",  "%#x", "%o",    "%b",   "%c",    "%3c",    "%.3d"};
    // INT64_MIN has no positive counterpart in its type, so negating it as signed would overflow.
    const long long values[] = {0, 7, -7, 10, 255, -255, 65, 1234567, INT64_MIN, INT64_MAX};
    for (const char *spec : specs) {
        for (long long value : values) {
            SCOPED_TRACE(std::string(spec) + " of " + std::to_string(value));
            EXPECT_EQ(format(spec, value), lexical_cast<std::string>(value, Fmt(spec)));
            // Keeps the low 32 bits: INT64_MAX becomes -1 and INT64_MIN becomes 0.
            const auto narrow = static_cast<int>(value);
            EXPECT_EQ(format(spec, narrow), lexical_cast<std::string>(narrow, Fmt(spec)));
            const auto unsigned_value = static_cast<unsigned long>(value);
            EXPECT_EQ(format(spec, unsigned_value),
                      lexical_cast<std::string>(unsigned_value, Fmt(spec)));
        }
    }
}

} // namespace
} // namespace Qor
