/*
 * Pins the exact text lexical_cast<std::string> writes for numbers, characters, strings, pointers
 * and streamable types, and the errors a converter reports. The table tests build rows with CASE,
 * which converts through text() while the row is made; check() then only compares stored strings.
 * Conversions expected to throw are therefore called outside the tables. Floating-point digits are
 * also compared with the C library on random values, leaving out exact ties, which the two round
 * differently.
 */
#include "strings/format_mismatch.h"
#include "strings/lexicalconverter.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// Keeps the argument's own type, so that the overload under test is the one chosen for short, 7UL
// or char, not one for a promoted int.
template <typename T>
std::string text(const T &value, const Fmt &fmt = Fmt())
{
    return lexical_cast<std::string>(value, fmt);
}

// One finished conversion; spec is kept only to name the row in a failure message.
struct Case {
    const char *spec; // nullptr: the default format
    std::string actual;
    std::string expected;
};

// The default format needs a mark of its own because it is not the same as "%d": 'A' gives "A"
// under the default and "65" under "%d".
Fmt fmt_of(const char *spec)
{
    return spec ? Fmt(spec) : Fmt();
}

// A mismatch does not stop the loop, so one run shows all the wrong rows. The failure is located
// in this function, hence the spec in the message.
void check(const std::vector<Case> &cases)
{
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << "under " << (c.spec ? c.spec : "the default format");
}

// The conversion runs while the initializer list is being built, so one that throws ends the test
// before any row is compared.
#define CASE(spec, value, expected)                                                                \
    Case                                                                                           \
    {                                                                                              \
        spec, text(value, fmt_of(spec)), expected                                                  \
    }

// Width counts sign and prefix, and zeros go after them: 255 under "%#06x" is "0x00ff". Zero takes
// no prefix. Signedness comes from the argument, not the spec, so -1 is "-1" even under "%x" and
// "%u".
TEST(LexicalOutputTest, Integers)
{
    check({
        CASE("%5d", 42, "   42"),
        CASE("%-5d", 42, "42   "),
        CASE("%05d", -42, "-0042"),
        CASE("%05d", 42, "00042"),
        CASE("%+05d", 42, "+0042"),
        CASE("%#06x", 255, "0x00ff"),
        CASE("%#06x", 0, "000000"),
        CASE("%+d", 0, "+0"),
        CASE("%+d", 7u, "+7"),
        CASE("%#x", 255, "0xff"),
        CASE("%#X", 255, "0XFF"),
        CASE("%#o", 8, "010"),
        CASE("%#b", 5, "0b101"),
        CASE("%#b", 0, "0"),
        CASE("%#10X", 0xbeef, "    0XBEEF"),
        CASE("%#x", 0, "0"),
        CASE("%02X", 10, "0A"),
        CASE("%x", -1, "-1"),
        CASE("%u", -1, "-1"),
        CASE("%b", 10, "1010"),
        CASE("%i", 42, "42"),
        CASE("%d", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"),
        CASE("%x", std::numeric_limits<std::int64_t>::min(), "-8000000000000000"),
        CASE("%d", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"),
        CASE("%d", static_cast<short>(-32768), "-32768"),
        CASE("%d", static_cast<unsigned short>(65535), "65535"),
        CASE("%d", -7L, "-7"),
        CASE("%d", -7LL, "-7"),
        CASE("%d", 7UL, "7"),
        CASE("%d", 7ULL, "7"),
        CASE("%-#8x", 255, "0xff    "),
    });
}

// Only plain char is a character by default; signed and unsigned char are numbers until "%c" asks
// otherwise. An int under "%c" keeps its low eight bits: 300 - 256 = 44, a comma. A bool under
// "%c" is the digit, not a word.
TEST(LexicalOutputTest, CharactersAndBooleans)
{
    check({
        CASE("%c", 65, "A"),
        CASE("%c", 300, std::string(1, char(44))),
        CASE(nullptr, 'A', "A"),
        CASE("%d", 'A', "65"),
        CASE("%x", 'A', "41"),
        CASE(nullptr, static_cast<signed char>(65), "65"),
        CASE("%c", static_cast<signed char>(65), "A"),
        CASE(nullptr, static_cast<unsigned char>(200), "200"),
        CASE("%c", static_cast<unsigned char>(65), "A"),
        CASE("%3c", 'A', "  A"),
        CASE(nullptr, true, "true"),
        CASE(nullptr, false, "false"),
        CASE("%d", true, "1"),
        CASE("%c", true, "1"),
        CASE("%6s", true, "  true"),
        CASE("%03d", false, "000"),
    });
}

// Precision does not cut a string, and the zero flag pads it with zeros on the left.
TEST(LexicalOutputTest, Strings)
{
    check({
        CASE("%5s", std::string("ab"), "   ab"),
        CASE("%05s", std::string("ab"), "000ab"),
        CASE("%-5s", "ab", "ab   "),
        CASE("%.1s", "abc", "abc"),
        CASE("%c", "abc", "abc"),
        CASE(nullptr, "", ""),
    });
    for (const char *spec : {"%d", "%x", "%f"}) {
        // Reaching ADD_FAILURE means nothing was thrown; an exception of another type escapes and
        // fails the test as well.
        try {
            text(std::string("ab"), Fmt(spec));
            ADD_FAILURE() << spec;
        } catch (const format_mismatch &e) {
            EXPECT_STREQ(e.what(), "string conversion with numeric format");
        }
    }
}

// By default a pointer is its address in decimal, 0xbeef being 48879. "%p" writes prefixed
// hexadecimal, but null is a bare "0".
TEST(LexicalOutputTest, Pointers)
{
    const void *p = reinterpret_cast<const void *>(0xbeefUL);
    const void *null = nullptr;
    check({
        CASE(nullptr, p, "48879"),
        CASE("%p", p, "0xbeef"),
        CASE("%P", p, "0XBEEF"),
        CASE("%p", null, "0"),
    });
    // Pointers to non-const take the forwarding template, which adds const and calls the overload
    // for const char * or const void *.
    char buffer[] = "mutable";
    EXPECT_EQ(text(static_cast<char *>(buffer)), "mutable");
    EXPECT_EQ(text(const_cast<void *>(p), Fmt("%p")), "0xbeef");
}

// Some rows differ from printf. Negative zero and negative NaN lose their sign, and infinities are
// padded with spaces on the left whatever the flags. Under "%g", 999999.5 rounds up to seven
// digits and turns scientific, while 0.000099999999 stays scientific although it rounds to 0.0001.
TEST(LexicalOutputTest, FloatingPoint)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    check({
        // The default notation is general with six significant digits.
        CASE(nullptr, 0.5, "0.5"),
        CASE(nullptr, 100.0, "100"),
        CASE(nullptr, 1234567.0, "1.23457e+06"),
        CASE(nullptr, 0.00001, "1e-05"),
        CASE(nullptr, 0.0001, "0.0001"),
        CASE(nullptr, 123456.0, "123456"),
        CASE(nullptr, 0.1f, "0.1"),
        CASE(nullptr, 1.5L, "1.5"),
        CASE(nullptr, -0.0, "0"),
        CASE(nullptr, 0.0, "0"),
        CASE("%g", 0.5, "0.5"),
        CASE("%g", 9999999.0, "1e+07"),
        CASE("%g", 999999.5, "1e+06"),
        CASE("%g", 0.00099999999, "0.001"),
        CASE("%g", 0.000099999999, "1e-04"),
        CASE("%g", 1e100, "1e+100"),
        CASE("%G", 1e-100, "1E-100"),
        CASE("%.0g", 25.0, "3e+01"),
        CASE("%#g", 1.0, "1.00000"),
        CASE("%.3g", 3.14159, "3.14"),
        // Fixed.
        CASE("%.0f", 2.5, "3"),
        CASE("%#.0f", 3.0, "3."),
        CASE("%.2f", 9.999, "10.00"),
        CASE("%f", 0.5, "0.500000"),
        CASE("%.3f", 0.0005, "0.001"),
        CASE("%010.3f", -3.5, "-00003.500"),
        CASE("%+.1f", 2.0, "+2.0"),
        CASE("%-8.2f", 1.5, "1.50    "),
        CASE("%f", 1e20, "100000000000000000000.000000"),
        CASE("%.1f", 99.96, "100.0"),
        // Scientific.
        CASE("%e", 12345.678, "1.234568e+04"),
        CASE("%E", 0.0, "0.000000E+00"),
        CASE("%.2e", 9.999, "1.00e+01"),
        CASE("%e", 1e-300, "1.000000e-300"),
        CASE("%.0e", 5.0, "5e+00"),
        CASE("%#.0e", 5.0, "5.e+00"),
        CASE("%012.3e", -1.5, "-001.500e+00"),
        // Specials.
        CASE(nullptr, inf, "inf"),
        CASE(nullptr, -inf, "-inf"),
        CASE(nullptr, nan, "nan"),
        CASE(nullptr, -nan, "nan"),
        CASE("%+f", nan, "+nan"),
        CASE("%+f", inf, "+inf"),
        CASE("%E", inf, "INF"),
        CASE("%-6f", inf, "   inf"),
        CASE("%06f", -inf, "  -inf"),
    });
}

// The digits are those of the exact binary value, rounded at the last written digit with exact
// ties going up.
TEST(LexicalOutputTest, FloatingPointDigitsAreExact)
{
    // A tie goes away from zero: 0.125 gives "0.13", where rounding to even would give "0.12". A
    // carry may change the exponent: 99.5 is 9.95e+01, which rounds to "1.0e+02".
    check({
        CASE("%.2f", 0.375, "0.38"),
        CASE("%.2f", 0.125, "0.13"),
        CASE("%.2f", -0.375, "-0.38"),
        CASE("%.0f", 0.5, "1"),
        CASE("%.0f", 1.5, "2"),
        CASE("%.1f", 0.25f, "0.3"),
        CASE("%.0f", 1e23, "99999999999999991611392"),
        CASE("%.3f", 1.0005, "1.000"), // just below the tie in binary
        CASE("%.1e", 0.125, "1.3e-01"),
        CASE("%.1e", 125.0, "1.3e+02"),
        CASE("%.1e", 9.5, "9.5e+00"),
        CASE("%.0e", 9.5, "1e+01"),
        CASE("%.0e", 8.5, "9e+00"),
        CASE("%.1e", 99.5, "1.0e+02"),
        CASE("%.2g", 0.125, "0.13"),
        CASE("%.1g", 2.5, "3"),
        CASE("%.3g", 2.5e-5, "2.5e-05"),
        CASE("%.1e", 1.25L, "1.3e+00"),
        CASE("%.20e", 0.1, "1.00000000000000005551e-01"),
        CASE("%.25f", 0.1f, "0.1000000014901161193847656"),
    });
    // Away from ties the digits are the C library's, which are exact.
    std::mt19937_64 random(5);
    // exact_spec is the same notation with 800 more digits than precision, so a changed precision
    // must be changed in all three fields. Precision 20 also marks the long double row.
    const struct {
        const char *spec, *exact_spec;
        int precision;
    } specs[] = {{"%e", "%.806Le", 6},          {"%.3f", "%.803Lf", 3}, {"%.17e", "%.817Le", 17},
                 {"%.30f", "%.830Lf", 30},      {"%E", "%.806Le", 6},   {"%#.0e", "%.800Le", 0},
                 {"%.20e", "%.820Le", 20}};
    // Must hold the longest text whole, since the tie check reads its tail: "%.830Lf" near 2^1023
    // takes about 1140 characters.
    char buffer[2048];
    for (int i = 0; i < 2000; ++i) {
        // Random bits, and decimals of a few digits, whose shortest texts are short.
        double value = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                  std::uniform_int_distribution<int>(-1000, 1023)(random));
        if (i % 2) {
            const std::string decimal =
                std::to_string(std::uniform_int_distribution<int>(-99999, 99999)(random)) + "e" +
                std::to_string(std::uniform_int_distribution<int>(-300, 300)(random));
            value = std::strtod(decimal.c_str(), nullptr);
        }
        // Sets bits below a double's precision, so that the long double row would notice a value
        // narrowed to double.
        const long double wide = value * (1 + 0x1p-60L);
        for (const auto &s : specs) {
            const bool is_long = s.precision == 20;
            // Both branches of the conditional become long double, as the L in exact_spec
            // requires.
            std::snprintf(buffer, sizeof(buffer), s.exact_spec, is_long ? wide : value);
            const char *after = std::strchr(buffer, '.') + 1 + s.precision;
            // For example, 0.0625 under "%.3f" leaves a 5 and 799 zeros: the C library rounds to
            // the even "0.062", this conversion to "0.063".
            if (*after == '5' && std::strspn(after + 1, "0") == 800 - 1)
                continue; // an exact tie
            if (is_long)
                std::snprintf(buffer, sizeof(buffer), "%.20Le", wide);
            else
                std::snprintf(buffer, sizeof(buffer), s.spec, value);
            // A negative value that rounds to zero keeps its sign here, as in C: -1e-200 under
            // "%.3f" must be "-0.000".
            EXPECT_EQ(is_long ? text(wide, Fmt(s.spec)) : text(value, Fmt(s.spec)), buffer)
                << s.spec << " of " << value;
        }
    }
}

TEST(LexicalOutputTest, EveryFiniteLongDoublePrints)
{
    // The subnormal texts below assume the 80-bit extended long double. Its smallest value is
    // about 3.645200e-4951, so the default six digits lose their trailing zeros.
    const long double tiny = std::numeric_limits<long double>::denorm_min();
    EXPECT_EQ(text(tiny, Fmt("%.3e")), "3.645e-4951");
    EXPECT_EQ(text(LDBL_MIN, Fmt("%.3e")), "3.362e-4932");
    EXPECT_EQ(text(LDBL_MAX, Fmt("%.3e")), "1.190e+4932");
    EXPECT_EQ(text(-tiny), "-3.6452e-4951");
}

TEST(LexicalOutputTest, FloatUnderCharacterFormatFails)
{
    try {
        text(1.5, Fmt("%c"));
        ADD_FAILURE();
    } catch (const format_mismatch &e) {
        EXPECT_STREQ(e.what(), "floating-point conversion with character format");
    }
}

// Has no overload of its own; the stream template matches it exactly and so wins over promotion to
// int.
enum Colour { RED, GREEN = 7 };

struct Streamable {
    int value;
};

// Must stay in Streamable's namespace, where the converter's template finds it by
// argument-dependent lookup.
std::ostream &operator<<(std::ostream &stream, const Streamable &s)
{
    // One insertion, so that the stream's width applies to the whole text.
    return stream << "S" + std::to_string(s.value);
}

TEST(LexicalOutputTest, StreamOutputTypes)
{
    EXPECT_EQ(text(GREEN), "7");
    EXPECT_EQ(text(GREEN, Fmt("%03d")), "007");
    EXPECT_EQ(text(Streamable{4}, Fmt("%-4s")), "S4  ");
    // A numeric spec is accepted here, though a std::string handed to the converter itself would
    // be refused.
    EXPECT_EQ(text(Streamable{4}, Fmt("%4d")), "  S4");
}

TEST(LexicalConverterTest, GetBeforeConversionFails)
{
    // Braces are needed: with parentheses this would declare a function.
    LexicalConverter conv{Fmt()};
    try {
        conv.get();
        ADD_FAILURE();
    } catch (const lexical_error &e) {
        EXPECT_STREQ(e.what(), "conversion not performed");
    }
    EXPECT_EQ(LexicalConverter("text", Fmt()).get(), "text");
}

TEST(LexicalConverterTest, FailedConversionKeepsText)
{
    // The numeric format accepts 5 and refuses the string, so the second conversion fails on a
    // converter that already holds text.
    LexicalConverter conv{Fmt("%d")};
    conv << 5;
    EXPECT_THROW(conv << std::string("x"), format_mismatch);
    EXPECT_EQ(conv.get(), "5");
}

} // namespace
} // namespace Qor
