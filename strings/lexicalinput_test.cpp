/*
 * Checks how text is read into integers, characters, booleans, floating-point numbers and strings,
 * and what the errors say. Tables pin exact values and messages, while the floating-point tests
 * also compare with strtof, strtod and strtold on edge cases and on random texts from fixed seeds.
 * Most tests go through lexical_cast; those that need to see the target after a failure use
 * LexicalConverter directly. finite_lexical_cast is tested apart, since it reports overflow as an
 * error where lexical_cast gives infinity.
 */
#include "strings/format_mismatch.h"
#include "strings/lexicalconverter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// The value read, in a plain decimal form, or the error message.
template <typename T>
std::string read(const std::string &text, const char *spec)
{
    try {
        // A null spec selects the default format. Only lexical_error is turned into text below, so
        // any other exception escapes and fails the test.
        T value = lexical_cast<T>(text, spec ? Fmt(spec) : Fmt());
        if constexpr (std::is_same_v<T, bool>)
            return value ? "true" : "false";
        else
            return std::to_string(+value);
    } catch (const lexical_error &e) {
        return e.what();
    }
}

// The function pointer holds one instantiation of read, which lets a single table mix rows for
// different target types.
struct Case {
    std::string (*read)(const std::string &, const char *);
    const char *text;
    const char *spec;
    const char *expected;
};

TEST(LexicalInput, IntegersBooleansAndCharacters)
{
    // The messages tell the failures apart: a number out of range names the width in bits, a bad
    // digit names the base, and a text with no digits names neither. Under %i the prefix picks the
    // base, so 010 is 8 and 08 fails in base 8, while a bare 0x or 0b reads as zero. Under %x the
    // prefix is refused. An unsigned target refuses a minus sign even before zero.
    const Case cases[] = {
        {read<int>, "2147483647", nullptr, "2147483647"},
        {read<int>, "-2147483648", nullptr, "-2147483648"},
        {read<int>, "2147483648", nullptr, "conversion of '2147483648' to 32-bit integer"},
        {read<int>, "-2147483649", nullptr, "conversion of '-2147483649' to 32-bit integer"},
        {read<int>, "+5", nullptr, "5"},
        {read<int>, "", nullptr, "conversion of '' to integer"},
        {read<int>, "-", nullptr, "conversion of '-' to integer"},
        {read<int>, "+", nullptr, "conversion of '+' to integer"},
        {read<int>, "--5", nullptr, "conversion of '--5' to integer (base-10)"},
        {read<int>, " 5", nullptr, "conversion of ' 5' to integer (base-10)"},
        {read<int>, "5 ", nullptr, "conversion of '5 ' to integer (base-10)"},
        // Too large before the bad character: the range message wins.
        {read<int>, "99999999999x", nullptr, "conversion of '99999999999x' to 32-bit integer"},
        {read<int>, "0x1F", nullptr, "conversion of '0x1F' to integer (base-10)"},
        {read<int>, "1F", "%x", "31"},
        {read<int>, "1f", "%X", "31"},
        {read<int>, "0x1F", "%x", "conversion of '0x1F' to integer (base-16)"},
        {read<int>, "0x1F", "%i", "31"},
        {read<int>, "-0x1F", "%i", "-31"},
        {read<int>, "010", "%i", "8"},
        {read<int>, "0b101", "%i", "5"},
        {read<int>, "0B11", "%i", "3"},
        {read<int>, "08", "%i", "conversion of '08' to integer (base-8)"},
        {read<int>, "0", "%i", "0"},
        {read<int>, "0x", "%i", "0"},
        {read<int>, "0b", "%i", "0"},
        {read<int>, "12", "%i", "12"},
        {read<int>, "102", "%b", "conversion of '102' to integer (base-2)"},
        {read<int>, "777", "%o", "511"},
        {read<signed char>, "-128", nullptr, "-128"},
        {read<signed char>, "128", nullptr, "conversion of '128' to 8-bit integer"},
        {read<unsigned char>, "255", nullptr, "255"},
        {read<unsigned char>, "256", nullptr, "conversion of '256' to 8-bit integer"},
        {read<unsigned char>, "+7", nullptr, "7"},
        {read<short>, "-32768", nullptr, "-32768"},
        {read<unsigned short>, "65536", nullptr, "conversion of '65536' to 16-bit integer"},
        {read<unsigned>, "4294967295", nullptr, "4294967295"},
        {read<unsigned>, "4294967296", nullptr, "conversion of '4294967296' to 32-bit integer"},
        {read<unsigned>, "-1", nullptr, "conversion of '-1' to unsigned integer"},
        {read<unsigned>, "-0", nullptr, "conversion of '-0' to unsigned integer"},
        {read<unsigned>, "ffffffff", "%x", "4294967295"},
        {read<long>, "9223372036854775807", nullptr, "9223372036854775807"},
        {read<long>, "-9223372036854775808", nullptr, "-9223372036854775808"},
        {read<long>, "9223372036854775808", nullptr,
         "conversion of '9223372036854775808' to 64-bit integer"},
        {read<long long>, "-9223372036854775809", nullptr,
         "conversion of '-9223372036854775809' to 64-bit integer"},
        {read<unsigned long>, "18446744073709551615", nullptr, "18446744073709551615"},
        {read<unsigned long>, "18446744073709551616", nullptr,
         "conversion of '18446744073709551616' to 64-bit integer"},
        // Wraps to a value below the limit if the magnitude is multiplied before the check.
        {read<unsigned long>, "99999999999999999999", nullptr,
         "conversion of '99999999999999999999' to 64-bit integer"},
        {read<unsigned long long>, "FFFFFFFFFFFFFFFFF", "%x",
         "conversion of 'FFFFFFFFFFFFFFFFF' to 64-bit integer"},
        {read<long>, "-0x8000000000000000", "%i", "-9223372036854775808"},
        {read<char>, "A", nullptr, "65"},
        {read<char>, "A", "%c", "65"},
        {read<char>, "AB", nullptr, "conversion of 'AB' to character"},
        {read<char>, "", nullptr, "conversion of '' to character"},
        {read<char>, "65", "%d", "65"},
        {read<char>, "-128", "%d", "-128"},
        {read<char>, "200", "%d", "conversion of '200' to 8-bit integer"},
        {read<bool>, "on", nullptr, "true"},
        {read<bool>, "off", nullptr, "false"},
        {read<bool>, "1", nullptr, "true"},
        {read<bool>, "no", nullptr, "false"},
        {read<bool>, "true", "%d", "true"},
        {read<bool>, "Yes", nullptr, "conversion of 'Yes' to boolean"},
        {read<bool>, "", nullptr, "conversion of '' to boolean"},
        {read<bool>, "1 ", nullptr, "conversion of '1 ' to boolean"},
        // The text is an argument, never a format.
        {read<int>, "%d%s", nullptr, "conversion of '%d%s' to integer (base-10)"},
    };
    // The left side is a std::string, so the comparison is by content and not by pointer.
    for (const Case &c : cases)
        EXPECT_EQ(c.read(c.text, c.spec), c.expected)
            << "text '" << c.text << "' under " << (c.spec ? c.spec : "the default format");
}

TEST(LexicalInput, FailureLeavesTargetUnchanged)
{
    int value = 42;
    // Two good digits come before the bad character, so this would catch a converter that stores
    // its partial result 12.
    EXPECT_THROW(LexicalConverter("12x", Fmt()) >> value, lexical_error);
    EXPECT_EQ(value, 42);
    double d = 1.5;
    // Here the mantissa is complete and only the exponent lacks digits, so 1 must not be stored
    // either.
    EXPECT_THROW(LexicalConverter("1e", Fmt()) >> d, lexical_error);
    EXPECT_EQ(d, 1.5);
}

TEST(LexicalInput, FloatingPointValues)
{
    // Digits may be missing on either side of the point, or on both: a lone point, and an exponent
    // with no mantissa, read as zero.
    const struct {
        const char *text;
        double expected;
    } cases[] = {
        {"-2.5", -2.5},    {".5", 0.5},   {"5.", 5.0},
        {"1.5E-2", 0.015}, {"1e3", 1000}, {"+1e+3", 1000},
        {"12.5e-1", 1.25}, {".", 0},      {"-.", 0},
        {"e5", 0},         {"0.1", 0.1},  {"123456789012345678", 123456789012345678.0},
    };
    // EXPECT_DOUBLE_EQ allows a difference of four units in the last place; exact rounding is
    // checked by the next test.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(lexical_cast<double>(c.text), c.expected) << c.text;
    EXPECT_FLOAT_EQ(lexical_cast<float>("3.25"), 3.25f);
    EXPECT_EQ(lexical_cast<long double>("0.5"), 0.5L);
    // Negative zero equals zero, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(lexical_cast<double>("-0")));
}

// The C library reads decimals correctly rounded: every text must give the same value.
TEST(LexicalInput, FloatingPointIsCorrectlyRounded)
{
    // 9007199254740993 is 2^53 + 1, midway between the doubles ending in 992 and 994. The tie goes
    // to 992, whose mantissa is even, but the far digit in the next text tips it to 994. A reader
    // that drops late digits would miss that.
    std::vector<std::string> texts = {
        "3.7e47",
        "9007199254740993",            // halfway between two doubles: the even one
        "9007199254740993.0000000001", // just above halfway
        "2.2250738585072011e-308",     // the largest subnormal
        "1.7976931348623158e308",      // the largest double
        "1.7976931348623159e308",      // rounds to infinity
        "4.9e-324",
        "2.4703282292062328e-324", // just above half the smallest subnormal
        "2.4703282292062327e-324", // just below: zero
        "0.1",
        "123456789012345678901234567890e-30",
        "1.00000005960464477539062", // a float halfway case
        "1.00000005960464477539063",
        "7.038531e-26",
    };
    std::mt19937_64 random(1);
    char buffer[64];
    for (int i = 0; i < 1024; ++i) {
        const double mantissa = std::uniform_real_distribution<double>(1, 10)(random);
        // The range runs past both ends of a double, so the random texts include infinities,
        // subnormals and zeros as well as normal values.
        const int exponent = std::uniform_int_distribution<int>(-310, 310)(random);
        // The precision varies from 0 to 24 digits after the point, and at 0 the text has no point
        // at all. The longest text is well within the buffer.
        std::snprintf(buffer, sizeof(buffer), "%.*fe%d", int(random() % 25), mantissa, exponent);
        texts.emplace_back(buffer);
    }
    for (const std::string &text : texts) {
        // The comparisons are exact, so an error of one unit in the last place fails.
        EXPECT_EQ(lexical_cast<double>(text), std::strtod(text.c_str(), nullptr)) << text;
        // A float must not be read by way of a double. The texts ending in 062 and 063 lie on
        // either side of 1 + 2^-24, halfway between two floats. Both round to exactly that double,
        // and a second rounding would then take both to 1, though the larger one belongs to the
        // next float up.
        EXPECT_EQ(lexical_cast<float>(text), std::strtof(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<long double>(text), std::strtold(text.c_str(), nullptr)) << text;
        // Rounding to nearest is symmetric, so a minus sign may change only the sign of the
        // result.
        EXPECT_EQ(lexical_cast<double>("-" + text), -std::strtod(text.c_str(), nullptr)) << text;
    }
}

TEST(LexicalInput, HugeExponentsSaturateAtOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The exponent is the largest 32-bit int, so a reader that multiplied by ten once per unit
    // would take billions of steps.
    EXPECT_EQ(lexical_cast<double>("1e2147483647"), inf);
    EXPECT_EQ(lexical_cast<double>("-1e2147483647"), -inf);
    EXPECT_EQ(lexical_cast<double>("1e-2147483648"), 0);
    // A zero mantissa stays zero whatever the exponent; zero times an infinite power of ten would
    // give NaN instead.
    EXPECT_EQ(lexical_cast<double>("0e2147483647"), 0);
    // The digits after the point and the exponent together pass the range of an int.
    EXPECT_EQ(lexical_cast<double>("0.5e-2147483648"), 0);
    EXPECT_EQ(lexical_cast<double>("5e400"), inf);
    EXPECT_EQ(lexical_cast<float>("1e39"), std::numeric_limits<float>::infinity());
    // The long double of x87 reaches about 1.19e4932, so this must not pass through a double,
    // where it would be infinite.
    EXPECT_TRUE(std::isfinite(lexical_cast<long double>("1e4000")));
}

// Beyond a type's range a number reads as the C library reads it: infinity or zero, by where
// its first significant digit stands, also after the point and with an exponent beyond an int.
TEST(LexicalInput, NumbersBeyondTheRangeReadAsTheCLibraryReadsThem)
{
    // The zeros add digits after the point without changing the value: .5 with 39 zeros and e39 is
    // still 5e38, above float's 3.4e38 but fine for a double. With 309 zeros and e309 the value is
    // 5e308, which is too large for a double too.
    const std::string zeros39(39, '0');
    const std::string zeros309(309, '0');
    // The exponent alone does not decide the outcome. 0.05e-44 is 5e-46, less than half of float's
    // least subnormal, so it reads as zero there although 1e-45 would not.
    const std::string texts[] = {
        ".5" + zeros39 + "e39",
        "0.5" + zeros39 + "e39",
        "0.005" + zeros39 + "e41",
        "00.5" + zeros309 + "e309",
        "0.5" + zeros309 + "e309",
        "0.05e-44",
        "500e-49",
        "0.5e-2147483648",
        "1e2147483648",
        "1e99999999999",
        "1e+99999999999999999999999",
        "0.000001e99999999999",
        "1e-99999999999",
        "1000e-99999999999",
        "0e99999999999",
        ".0e-99999999999",
        "0.000e99999999999999999999999",
        // Exponents that a reader without a cap would wrap in 64 bits: to 0 or a small
        // exponent of either sign, to the least integer, and past it to the largest.
        "1e18446744073709551616",
        "0.001e18446744073709551617",
        "1e-18446744073709551616",
        "1000e-18446744073709551617",
        "1e9223372036854775808",
        "1e-9223372036854775809",
        "1e36893488147419103232",
    };
    for (const std::string &text : texts) {
        EXPECT_EQ(lexical_cast<float>(text), std::strtof(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<double>(text), std::strtod(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<long double>(text), std::strtold(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<double>("-" + text), -std::strtod(text.c_str(), nullptr)) << text;
    }
    // Underflow keeps the sign. The loop's comparisons cannot show this, because they hold for
    // either zero.
    EXPECT_TRUE(std::signbit(lexical_cast<double>("-1e-99999999999")));
}

// Subnormals read as the C library reads them in each type, the rounding at half the least one
// too: long double ones were read as zero.
TEST(LexicalInput, SubnormalsReadAsTheCLibraryReadsThem)
{
    // These limits are taken from the type, so the table can state its results as exact multiples
    // of the least subnormal.
    constexpr long double least = std::numeric_limits<long double>::denorm_min();
    constexpr long double normal = std::numeric_limits<long double>::min();
    // Texts within half a step of the least subnormal must round to it: 3.6e-4951 and 3.65e-4951
    // are both nearest to one step. The pair ending in 810 and 809 straddles half a step and goes
    // to one step and to zero.
    const struct {
        std::string text;
        long double expected;
    } long_doubles[] = {
        {"3.6451995318824746025284059e-4951", least},
        {"3.65e-4951", least},
        {"3.6e-4951", least},
        {"1.822599765941237301264202966810e-4951", least}, // just above half the least
        {"1.822599765941237301264202966809e-4951", 0},     // just below
        {"1e-4952", 0},
        {"1e-4940", 1e-4940L},
        {"0.00001e-4935", 1e-4940L},
        {"3.36e-4932", 3.36e-4932L},
        {"3.3621031431120935058981579e-4932", normal - least}, // the largest subnormal
        {"3.3621031431120935062626778e-4932", normal},
    };
    // The values above are those of the 64-bit mantissa of x87's long double.
    if constexpr (std::numeric_limits<long double>::digits == 64)
        for (const auto &c : long_doubles) {
            // The expected values are constants here, so these rows do not depend on how strtold
            // rounds.
            EXPECT_EQ(lexical_cast<long double>(c.text), c.expected) << c.text;
            EXPECT_EQ(lexical_cast<long double>("-" + c.text), -c.expected) << c.text;
        }

    std::vector<std::string> texts = {
        "1.4e-45",                 // float's least subnormal
        "7.1e-46",                 // just above half of it
        "7e-46",                   // just below
        "1.1754942e-38",           // float's largest subnormal
        "1.17549435e-38",          // float's least normal
        "4.9406564584124654e-324", // double's least subnormal
        "2.2250738585072014e-308", // double's least normal
        "1e-320",
    };
    // The same texts are also compared with the C library below, and that happens whatever the
    // format of long double.
    for (const auto &c : long_doubles)
        texts.push_back(c.text);
    std::mt19937_64 random(1);
    char buffer[64];
    // One range of exponents for each type, float, double and long double. Each begins below the
    // least subnormal and ends among the normal numbers, so both borders are crossed.
    for (const auto &[low, high] :
         {std::pair(-46, -37), std::pair(-324, -307), std::pair(-4952, -4931)})
        for (int i = 0; i < 300; ++i) {
            const double mantissa = std::uniform_real_distribution<double>(1, 10)(random);
            const int exponent = std::uniform_int_distribution<int>(low, high)(random);
            std::snprintf(buffer, sizeof(buffer), "%.*fe%d", int(random() % 25), mantissa,
                          exponent);
            texts.emplace_back(buffer);
        }
    // Each text is read as all three types. One meant for long double, such as 1e-4940, thus also
    // checks that float and double underflow to zero.
    for (const std::string &text : texts) {
        EXPECT_EQ(lexical_cast<float>(text), std::strtof(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<double>(text), std::strtod(text.c_str(), nullptr)) << text;
        EXPECT_EQ(lexical_cast<long double>(text), std::strtold(text.c_str(), nullptr)) << text;
    }
}

TEST(LexicalInput, FiniteCastsRefuseNumbersBeyondTheirType)
{
    // Just below float's largest value, about 3.4028e38, so it must pass.
    EXPECT_EQ(finite_lexical_cast<float>("3.4e38"), 3.4e38f);
    // The limit belongs to the target type: 1e39 is refused as a float further down, but is an
    // ordinary double.
    EXPECT_EQ(finite_lexical_cast<double>("1e39"), 1e39);
    // Underflow is no error: such a number reads as zero, or as a denormal.
    EXPECT_EQ(finite_lexical_cast<float>("1e-50"), 0.0f);
    EXPECT_EQ(finite_lexical_cast<float>("1e-99999999999"), 0.0f);
    // The huge exponent does not count as overflow, because the value is zero.
    EXPECT_EQ(finite_lexical_cast<double>("0e99999999999"), 0.0);
    // The flag picks the type to cast to, and the width in the message must follow it. Malformed
    // text keeps the plain floating-point message without a width.
    const struct {
        std::string text;
        bool is_float;
        std::string message;
    } cases[] = {
        {"1e39", true, "conversion of '1e39' to 32-bit floating-point"},
        {"-3.5e38", true, "conversion of '-3.5e38' to 32-bit floating-point"},
        {"1e400", false, "conversion of '1e400' to 64-bit floating-point"},
        // The first significant digit after the point.
        {".5" + std::string(39, '0') + "e39", true,
         "conversion of '.5" + std::string(39, '0') + "e39' to 32-bit floating-point"},
        {"0.5" + std::string(309, '0') + "e309", false,
         "conversion of '0.5" + std::string(309, '0') + "e309' to 64-bit floating-point"},
        {"-1e99999999999", true, "conversion of '-1e99999999999' to 32-bit floating-point"},
        {"1.2.3", true, "conversion of '1.2.3' to floating-point"},
    };
    for (const auto &c : cases) {
        try {
            if (c.is_float)
                finite_lexical_cast<float>(c.text);
            else
                finite_lexical_cast<double>(c.text);
            // Reached only if the cast returned. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const lexical_error &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(LexicalInput, FloatingPointErrors)
{
    // An exponent is reported as an integer, and the message quotes only the text after the e:
    // 1e5.5 complains about 5.5. For 1e99999999999x the bad character wins over the range, the
    // reverse of the plain int case, since a large exponent alone is no error. The words inf and
    // nan are refused, although overflow can produce infinity.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "conversion of '' to floating-point"},
        {"-", "conversion of '-' to floating-point"},
        {"1.2.3", "conversion of '1.2.3' to floating-point"},
        {"inf", "conversion of 'inf' to floating-point"},
        {"nan", "conversion of 'nan' to floating-point"},
        {" 1", "conversion of ' 1' to floating-point"},
        {"0x10", "conversion of '0x10' to floating-point"},
        {"1e", "conversion of '' to integer"},
        {"1e-", "conversion of '-' to integer"},
        {"1e5.5", "conversion of '5.5' to integer (base-10)"},
        {"1e99999999999x", "conversion of '99999999999x' to integer (base-10)"},
        {"1e+", "conversion of '+' to integer"},
    };
    for (const auto &c : cases) {
        try {
            lexical_cast<double>(c.text);
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const lexical_error &e) {
            // The std::string makes this a comparison of contents; two char pointers would be
            // compared by address.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(LexicalInput, Strings)
{
    std::string value;
    // Strings are taken whole, with the spaces at both ends that the numeric conversions refuse.
    LexicalConverter(" any text ", Fmt()) >> value;
    EXPECT_EQ(value, " any text ");
    // The target still holds the earlier text, so this also shows that an empty input overwrites
    // it.
    LexicalConverter("", Fmt("%s")) >> value;
    EXPECT_EQ(value, "");
    value = "kept";
    // A string target refuses %d even though the text is a number, and it does so before the
    // target is touched.
    EXPECT_THROW(LexicalConverter("12", Fmt("%d")) >> value, format_mismatch);
    EXPECT_EQ(value, "kept");
}

} // namespace
} // namespace Qor
