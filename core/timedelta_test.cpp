/*
 * Pins down the text form, the arithmetic and the errors of TimeDelta, and the arithmetic of
 * TimeStamp built on it. The larger tests are tables: each row carries an expression or a raw
 * count with its expected outcome, and one loop checks them, printing the row's label on failure.
 * Expected values are written as raw microseconds where rounding, truncation or the 64-bit limits
 * matter.
 */
#include "core/timedelta.h"
#include "core/timestamp.h"
#include "strings/formatter.h"
#include "strings/lexicalconverter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::Time {
namespace {

// The two ends of the raw count; their magnitudes differ by one, which is why negation and
// division need care at the lower end.
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

TEST(TimeDelta, TextFormAcrossEveryBoundary)
{
    struct Case {
        std::int64_t raw;
        const char *text;
    };
    // Rows sit on both sides of each change of form: 999 and 1000 for milliseconds, 999999 and
    // 1000000 for seconds, 59999999 and 60000000 for the colon form, 86399000000 and 86400000000
    // for days. The last two rows differ in their final digit as well as in sign.
    const Case cases[] = {
        {0, "0"},
        {1, "1\xC2\xB5s"},
        {999, "999\xC2\xB5s"},
        {1000, "1ms"},
        {1500, "1.500ms"},
        {2000, "2ms"},
        {999999, "999.999ms"},
        {1000000, "1s"},
        {5500000, "5.500s"},
        {5000001, "5.000001s"},
        {59999000, "59.999s"},
        {59999999, "59.999999s"},
        {60000000, "1:00"},
        {90000000, "1:30"},
        {90250000, "1:30.250"},
        {3599999999, "59:59.999999"},
        {3600000001, "1:00:00.000001"},
        {3700000000, "1:01:40"},
        {86399000000, "23:59:59"},
        {86400000000, "1-00:00:00"},
        {2 * 86400000000 + 3 * 3600000000, "2-03:00:00"},
        {-1500, "-1.500ms"},
        {-60000000, "-1:00"},
        {largest, "106751991-04:00:54.775807"},
        {smallest, "-106751991-04:00:54.775808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lexical_cast<std::string>(TimeDelta(c.raw)), c.text) << "raw " << c.raw;
}

TEST(TimeDelta, TextFormTakesTheConversionWidth)
{
    // The width applies to the finished text: "5.500s" has six characters and gets two spaces in
    // front, "2ms" has three and gets three behind.
    EXPECT_EQ(format("[%8s|%-6s]", 5 * sec + 500 * msec, 2 * msec), "[  5.500s|2ms   ]");
}

TEST(TimeDelta, ConstantsAndComparisons)
{
    EXPECT_EQ(1000 * usec, msec);
    EXPECT_EQ(1000 * msec, sec);
    EXPECT_EQ(60 * sec, min);
    EXPECT_EQ(60 * min, hour);
    EXPECT_EQ(24 * hour, day);
    EXPECT_EQ(7 * day, week);
    EXPECT_TRUE(msec < sec && sec <= sec && sec != min && min >= sec);
    EXPECT_FALSE(static_cast<bool>(zero));
    EXPECT_TRUE(static_cast<bool>(TimeDelta(-1)));
    // Dividing a span by a span gives a plain double, not a TimeDelta, so the fraction in 1.5
    // survives.
    EXPECT_DOUBLE_EQ(min / sec, 60.0);
    EXPECT_DOUBLE_EQ((sec + 500 * msec) / sec, 1.5);
}

TEST(TimeDelta, ScalarsComputeInTheirOwnTypeAndTruncateTowardZero)
{
    struct Case {
        const char *expression;
        TimeDelta result;
        std::int64_t expected;
    };
    // A float holds 24 significant bits, so 16777217, which is 2^24 + 1, becomes 16777216 before
    // the multiplication. Halving 7 and -7 gives 3.5 and -3.5, cut to 3 and -3. Over the unsigned
    // divisor 2^63, the smallest count has magnitude 2^63 and yields -1, while the largest falls
    // one short and yields 0.
    const Case cases[] = {
        {"min / 120.0f", min / 120.0f, 500000},
        {"float rounds the count first", TimeDelta(16777217) * 1.0f, 16777216},
        {"double keeps it", TimeDelta(16777217) * 1.0, 16777217},
        {"half", TimeDelta(7) * 0.5, 3},
        {"negative truncates up", TimeDelta(-7) * 0.5, -3},
        {"integer division", TimeDelta(-7) / 2, -3},
        {"int scalar in 64 bits", TimeDelta(5000000000) * 2, 10000000000},
        {"int divisor in 64 bits", TimeDelta(5000000000) / 2, 2500000000},
        {"scalar first", 3 * TimeDelta(-5000000000), -15000000000},
        {"unsigned times negative", TimeDelta(-1000) * 3u, -3000},
        {"negative over unsigned", TimeDelta(-1000) / 2u, -500},
        {"huge unsigned divisor", TimeDelta(smallest) / (std::uint64_t(1) << 63), -1},
        {"largest over huge unsigned", TimeDelta(largest) / (std::uint64_t(1) << 63), 0},
        {"smallest over 1", TimeDelta(smallest) / 1, smallest},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result.raw(), c.expected) << c.expression;

    // The count runs through 3000000, 1500000 and 1501000 to 1499000, mixing an integer and a
    // floating-point scalar.
    TimeDelta delta = sec;
    delta *= 3;
    delta /= 2.0;
    delta += msec;
    delta -= 2 * msec;
    EXPECT_EQ(delta.raw(), 1499000);
}

// Sums wrap as documented; the sanitizer would flag signed overflow.
TEST(TimeDelta, SumsWrapAround)
{
    EXPECT_EQ((TimeDelta(largest) + usec).raw(), smallest);
    EXPECT_EQ((TimeDelta(smallest) - usec).raw(), largest);
}

TEST(TimeDelta, UnrepresentableResultsThrowNamingTheOperation)
{
    const double nan = std::nan("");
    struct Case {
        const char *expression;
        // Wrapped in a function so that the expression runs inside the try block of the loop, not
        // while the table is built.
        std::function<void()> operation;
        bool domain; // else range
        const char *message;
    };
    // Domain errors are integer division by zero and results that are NaN; the rest leave the
    // 64-bit range. The largest count times 1.0f belongs there because the float rounds it up to
    // 2^63, one past the end. Negating the smallest count also gives 2^63.
    const Case cases[] = {
        {"/ 0", [] { (void)(sec / 0); }, true, "TimeDelta::operator/"},
        {"/ 0u", [] { (void)(sec / 0u); }, true, "TimeDelta::operator/"},
        {"/= 0",
         [] {
             TimeDelta d = sec;
             // The compound form goes through operator/, so the message names that operator.
             d /= 0L;
         },
         true, "TimeDelta::operator/"},
        {"0 / 0.0", [] { (void)(zero / 0.0); }, true, "TimeDelta::operator/"},
        {"/ 0.0f", [] { (void)(sec / 0.0f); }, false, "TimeDelta::operator/"},
        {"smallest / -1", [] { (void)(TimeDelta(smallest) / -1); }, false, "TimeDelta::operator/"},
        {"* NaN", [nan] { (void)(sec * nan); }, true, "TimeDelta::operator*"},
        {"* 1e300", [] { (void)(sec * 1e300); }, false, "TimeDelta::operator*"},
        {"largest * 2", [] { (void)(TimeDelta(largest) * 2); }, false, "TimeDelta::operator*"},
        {"2^63 as float", [] { (void)(TimeDelta(largest) * 1.0f); }, false, "TimeDelta::operator*"},
        {"smallest * -1", [] { (void)(-1 * TimeDelta(smallest)); }, false, "TimeDelta::operator*"},
    };
    for (const Case &c : cases) {
        try {
            c.operation();
            ADD_FAILURE() << c.expression << " did not throw";
        } catch (const std::domain_error &e) {
            EXPECT_TRUE(c.domain) << c.expression;
            EXPECT_STREQ(e.what(), c.message) << c.expression;
        } catch (const std::range_error &e) {
            EXPECT_FALSE(c.domain) << c.expression;
            EXPECT_STREQ(e.what(), c.message) << c.expression;
        }
    }
}

TEST(TimeStamp, DifferencesAndShifts)
{
    TimeStamp start(1000000000000);
    TimeStamp later = start + 90 * sec;
    EXPECT_EQ(later - start, 90 * sec);
    EXPECT_EQ(start - later, TimeDelta(-90000000));
    EXPECT_EQ(later - 90 * sec, start);
    EXPECT_TRUE(start < later && later > start && start != later);
    // From 90 seconds after start, one minute back and one millisecond on leaves 30001000.
    later -= min;
    later += msec;
    EXPECT_EQ((later - start).raw(), 30001000);
    EXPECT_EQ(TimeStamp().raw(), 0);
}

} // namespace
} // namespace Qor::Time
