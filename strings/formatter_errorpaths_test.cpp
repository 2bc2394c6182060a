#include "strings/format_error.h"
#include "strings/format_mismatch.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Every allocation of a conversion made to fail in turn: the formatter must then take the same
// argument again and finish the text as an untouched one does.

namespace Qor {
namespace {

using Testing::AllocationHooks;

using Argument = std::function<void(Formatter &)>;

template <typename T>
Argument argument(T value)
{
    return [value](Formatter &formatter) {
        formatter(value);
    };
}

struct Case {
    const char *fmt;
    std::vector<Argument> arguments;
};

// Long literal text and results, so that each conversion and each run of text allocates; the
// plain conversions that the formatter writes itself and those of the converter.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"A long piece of literal text before %d, then %08x and %-12s%%, %g and %.3f, and %s "
         "to end a line long enough to grow the result more than once.",
         {argument(123456789), argument(0xBEEF), argument("left"), argument(2.5), argument(3.14159),
          argument(std::string("a string too long to be kept in place"))}},
        {"%s%s%s",
         {argument("the first string long enough to allocate"),
          argument(std::string("a second one just as long as the first")),
          argument("and a third to finish the text with")}},
        {"Literal text first: %5d|%-5d|%X|%c|%e|%+------------------------------------12d|%3s|",
         {argument(-42), argument(7u), argument(48879L), argument('z'), argument(6.02e23),
          argument(99), argument(true)}},
        {"%%%d%%%% and %i%%", {argument(-2147483647 - 1), argument(65535)}},
    };
    return all;
}

// A formatter that has taken the first `given` arguments of the case. A copy, whose result has
// no room to spare beyond what a string holds in itself, so that what it takes next allocates.
Formatter formatter_after(const Case &c, std::size_t given)
{
    Formatter formatter(c.fmt);
    for (std::size_t i = 0; i < given; ++i)
        c.arguments[i](formatter);
    return Formatter(formatter);
}

std::string finished(Formatter &formatter, const Case &c, std::size_t given)
{
    for (std::size_t i = given; i < c.arguments.size(); ++i)
        c.arguments[i](formatter);
    return formatter.str();
}

TEST(FormatterErrorPaths, AConversionThatThrowsCanBeGivenItsArgumentAgain)
{
    for (const Case &c : cases()) {
        const std::string expected = formatter_after(c, c.arguments.size()).str();
        for (std::size_t given = 0; given < c.arguments.size(); ++given) {
            SCOPED_TRACE(testing::Message() << c.fmt << " argument " << given);
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                [&] { return formatter_after(c, given); },
                [&](Formatter &formatter) { c.arguments[given](formatter); },
                [&](Formatter &formatter, std::size_t) {
                    EXPECT_EQ(finished(formatter, c, given), expected);
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

// The scanning steps on their own: the position stays with the text in the result. Arguments
// of each length before the literal text, in a copy with no room to spare, make it grow at
// each of its characters.
TEST(FormatterErrorPaths, ScanningStepsThatThrowLeaveThePositionWithTheText)
{
    const char *const fmt = "%s%+------------------------------------12d, 10%%, 20%% and 30%%";
    for (std::size_t length = 0; length < 80; ++length) {
        SCOPED_TRACE(length);
        const std::string text(length, 't');
        const auto given_text = [&] {
            Formatter formatter(fmt);
            formatter(text);
            return formatter;
        };
        const auto after_conversion = [&] {
            Formatter formatter = given_text();
            formatter.get_conversion();
            return Formatter(formatter);
        };
        Formatter untouched = after_conversion();
        untouched.advance();
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            given_text, [](Formatter &formatter) { formatter.get_conversion(); },
            [&](Formatter &formatter, std::size_t) {
                EXPECT_EQ(formatter.get_conversion().get_width(), 12u);
                formatter.advance();
                EXPECT_EQ(formatter.str(), untouched.str());
            });
        EXPECT_GT(walked, 0u);
        const std::size_t walked_advance = AllocationHooks::fail_each_in_turn(
            after_conversion, [](Formatter &formatter) { formatter.advance(); },
            [&](Formatter &formatter, std::size_t) {
                formatter.advance();
                EXPECT_EQ(formatter.str(), untouched.str());
            });
        EXPECT_GT(walked_advance, 0u);
    }
}

// Errors of the argument or of its conversion take back what the conversion wrote as well.
TEST(FormatterErrorPaths, AConversionThatMeetsAnErrorLeavesTheFormatterAsItWas)
{
    Formatter formatter("%d and %d.");
    EXPECT_THROW(formatter(std::string("text")), format_mismatch);
    formatter(1)(2);
    EXPECT_EQ(formatter.str(), "1 and 2.");

    Formatter bad_letter("%y and %d");
    EXPECT_THROW(bad_letter(1), format_error);
    EXPECT_THROW(bad_letter(1), format_error);
}

// A conversion whose fill to the width throws leaves the converter as it was: without a
// result, or with the one it had.
TEST(FormatterErrorPaths, AConversionThatThrowsLeavesTheConverterAsItWas)
{
    using Conversion = std::function<void(LexicalConverter &)>;
    const auto conversion = [](auto value) -> Conversion {
        return [value](LexicalConverter &conv) {
            conv << value;
        };
    };
    const struct {
        const char *fmt;
        Conversion convert;
    } cases[] = {
        {"%50d", conversion(-123)},
        {"%-40s", conversion(std::string("short"))},
        {"%30.3f", conversion(3.14159)},
        {"%-24x", conversion(0xBEEFu)},
    };
    for (const auto &c : cases) {
        const auto converted = [&] {
            LexicalConverter conv{Fmt(c.fmt)};
            c.convert(conv);
            return conv;
        };
        const std::string expected = converted().get();
        for (const bool filled : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.fmt << " filled " << filled);
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                [&] { return filled ? converted() : LexicalConverter{Fmt(c.fmt)}; },
                [&](LexicalConverter &conv) { c.convert(conv); },
                [&](LexicalConverter &conv, std::size_t) {
                    if (filled)
                        EXPECT_EQ(conv.get(), expected);
                    else
                        EXPECT_THROW(conv.get(), lexical_error);
                    c.convert(conv);
                    EXPECT_EQ(conv.get(), expected);
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

TEST(FormatterErrorPaths, AnAssignmentThatThrowsLeavesTheFormatterAsItWas)
{
    const std::vector<Case> &all = cases();
    for (std::size_t to = 0; to < all.size(); ++to) {
        const Case &target = all[to];
        const Case &source = all[(to + 1) % all.size()];
        SCOPED_TRACE(testing::Message() << source.fmt << " over " << target.fmt);
        const Formatter copied = formatter_after(source, 1);
        const std::string expected = formatter_after(target, target.arguments.size()).str();
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return formatter_after(target, 1); },
            [&](Formatter &formatter) { formatter = copied; },
            [&](Formatter &formatter, std::size_t) {
                Formatter again = formatter;
                EXPECT_EQ(finished(formatter, target, 1), expected);
                again = copied;
                EXPECT_EQ(finished(again, source, 1),
                          formatter_after(source, source.arguments.size()).str());
            });
        EXPECT_GT(walked, 0u);
    }
}

} // namespace
} // namespace Qor
