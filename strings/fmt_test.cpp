/*
 * Checks the three ways a Fmt gets its fields (defaults, a parsed spec and the setters) and what
 * apply then leaves on a stream. Most tests read the fields back through the getters. The tests of
 * bad input also compare the exception's message, since callers are shown the whole spec or the
 * name of the setter. ADD_FAILURE marks the path on which a bad value was accepted, and the loop
 * goes on to the next one.
 */
#include "strings/fmt.h"
#include "strings/format_error.h"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// A default Fmt is of type STRING, while a parsed spec becomes NUMERIC unless its letter is c or
// s.
TEST(FmtTest, DefaultsWriteAsText)
{
    Fmt fmt;
    EXPECT_EQ(fmt.get_width(), 0u);
    EXPECT_EQ(fmt.get_precision(), 6u);
    EXPECT_EQ(fmt.get_fill(), ' ');
    EXPECT_EQ(fmt.get_base(), 10u);
    EXPECT_EQ(fmt.get_fmode(), Fmt::GENERAL);
    EXPECT_EQ(fmt.get_align(), Fmt::RIGHT);
    EXPECT_EQ(fmt.get_type(), Fmt::STRING);
    EXPECT_FALSE(fmt.get_showpos() || fmt.get_showbase() || fmt.get_showpoint() ||
                 fmt.get_uppercase());
}

TEST(FmtTest, MinusFlagOverridesZeroFill)
{
    // Both orders of the two flags, since parse settles the conflict only after it has read them
    // all.
    for (const char *spec : {"%-08.3f", "%0-8.3f"}) {
        Fmt fmt(spec);
        EXPECT_EQ(fmt.get_align(), Fmt::LEFT) << spec;
        EXPECT_EQ(fmt.get_fill(), ' ') << spec;
        EXPECT_EQ(fmt.get_width(), 8u) << spec;
        EXPECT_EQ(fmt.get_precision(), 3u) << spec;
        EXPECT_EQ(fmt.get_fmode(), Fmt::FIXED) << spec;
        EXPECT_EQ(fmt.get_type(), Fmt::NUMERIC) << spec;
    }
}

TEST(FmtTest, FlagsAndLetters)
{
    Fmt hex_byte("%02X");
    EXPECT_EQ(hex_byte.get_fill(), '0');
    EXPECT_EQ(hex_byte.get_width(), 2u);
    EXPECT_EQ(hex_byte.get_base(), 16u);
    EXPECT_TRUE(hex_byte.get_uppercase());

    // One '#' turns on both showbase and showpoint, whichever letter follows.
    Fmt alt("%#x");
    EXPECT_TRUE(alt.get_showbase());
    EXPECT_TRUE(alt.get_showpoint());

    Fmt plus("%+d");
    EXPECT_TRUE(plus.get_showpos());
    EXPECT_EQ(plus.get_base(), 10u);

    // Base 0 stands for automatic, so %i differs here from %d, which fixes base 10.
    EXPECT_EQ(Fmt("%i").get_base(), 0u);
    EXPECT_EQ(Fmt("%o").get_base(), 8u);
    EXPECT_EQ(Fmt("%b").get_base(), 2u);
    EXPECT_TRUE(Fmt("%p").get_showbase());
    EXPECT_TRUE(Fmt("%P").get_uppercase());
    EXPECT_EQ(Fmt("%E").get_fmode(), Fmt::SCIENTIFIC);
    EXPECT_EQ(Fmt("%G").get_fmode(), Fmt::GENERAL);

    // These letters set only the type; base and float mode keep their defaults.
    for (const char *spec : {"%s", "%c"}) {
        Fmt fmt(spec);
        EXPECT_EQ(fmt.get_base(), 10u) << spec;
        EXPECT_EQ(fmt.get_fmode(), Fmt::GENERAL) << spec;
    }
    EXPECT_EQ(Fmt("%s").get_type(), Fmt::STRING);
    EXPECT_EQ(Fmt("%c").get_type(), Fmt::CHARACTER);
}

TEST(FmtTest, Precision)
{
    // A dot without digits means precision 0, whereas no dot at all keeps the default of 6.
    EXPECT_EQ(Fmt("%.f").get_precision(), 0u);
    EXPECT_EQ(Fmt(".f").get_precision(), 0u);
    EXPECT_EQ(Fmt(".f").get_fmode(), Fmt::FIXED);
    EXPECT_EQ(Fmt("%f").get_precision(), 6u);
    EXPECT_EQ(Fmt("%.12g").get_precision(), 12u);
}

TEST(FmtTest, BaseSetterTakesOnlyTheKnownBases)
{
    for (unsigned base : {0u, 2u, 8u, 10u, 16u})
        EXPECT_EQ(Fmt().base(base).get_base(), base);
    // The neighbours of valid bases, and 36, which is beyond the sixteen digits that the integer
    // writer has.
    for (unsigned base : {1u, 3u, 17u, 36u}) {
        try {
            Fmt().base(base);
            ADD_FAILURE() << "accepted base " << base;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Fmt::base");
        }
    }
}

// A text must not make a conversion allocate gigabytes or loop for seconds.
TEST(FmtTest, WidthAndPrecisionHaveAMaximum)
{
    // The maximum itself is allowed, both in a spec and through the setters.
    const Fmt largest("%1000000.1000000f");
    EXPECT_EQ(largest.get_width(), Fmt::max_width);
    EXPECT_EQ(largest.get_precision(), Fmt::max_precision);
    EXPECT_EQ(Fmt().width(Fmt::max_width).precision(Fmt::max_precision).get_width(), 1000000u);

    // 4294967296 and 4294967297 would wrap to 0 and 1 in 32 bits.
    for (const char *spec : {"%1000001d", "%4000000000d", "%4294967296d", "%.1000001f",
                             "%.400000000f", "%.4294967297f", "%99999999999999999999s"}) {
        try {
            Fmt fmt(spec);
            ADD_FAILURE() << "accepted '" << spec << "'";
        } catch (const format_error &e) {
            EXPECT_STREQ(e.what(), spec);
        }
    }
    // Runs one setter on a fresh Fmt and gives back the error message, or "accepted" if nothing
    // was thrown, so that one comparison covers both outcomes.
    const auto setter_error = [](auto set) -> std::string {
        try {
            Fmt fmt;
            set(fmt);
        } catch (const format_error &e) {
            return e.what();
        }
        return "accepted";
    };
    EXPECT_EQ(setter_error([](Fmt &f) { f.width(Fmt::max_width + 1); }), "Fmt::width");
    // 4000000000 still fits a 32-bit unsigned, so the setter sees the full value and not a wrapped
    // one.
    EXPECT_EQ(setter_error([](Fmt &f) { f.precision(4000000000u); }), "Fmt::precision");
}

// Parsing only ever turns this flag on, so a setting made beforehand survives a spec with a
// lower-case letter.
TEST(FmtTest, ParseNeverClearsUpperCase)
{
    Fmt fmt;
    fmt.uppercase();
    fmt.parse("%d");
    EXPECT_TRUE(fmt.get_uppercase());
}

TEST(FmtTest, MalformedSpecsThrowTheWholeSpec)
{
    // Covers length modifiers ("%ld", "%hd"), text after the letter ("%d "), a missing letter
    // ("%5", "%"), upper-case letters without a meaning, and "%%", which is an escape of format
    // strings and no conversion.
    for (const char *spec : {"%ld", "%d ", "%%", "", "%", "%D", "%U", "%I", "%O", "%B", "%C", "%S",
                             "%hd", "%5", "%*d"}) {
        try {
            Fmt fmt(spec);
            ADD_FAILURE() << "accepted '" << spec << "'";
        } catch (const format_error &e) {
            EXPECT_STREQ(e.what(), spec);
        }
    }
}

TEST(FmtTest, ApplyReplacesStreamFormat)
{
    // Nothing is written to the streams in this test, because output would reset the width before
    // it is checked.
    std::ostringstream hex;
    // A flag that no Fmt sets: it has to be gone afterwards, which shows that apply replaces the
    // flags rather than adding to them.
    hex.setf(std::ios_base::boolalpha);
    Fmt("%#x").apply(hex);
    EXPECT_EQ(hex.flags(), std::ios_base::hex | std::ios_base::showbase | std::ios_base::showpoint |
                               std::ios_base::right);
    EXPECT_EQ(hex.fill(), ' ');
    EXPECT_EQ(hex.width(), 0);
    EXPECT_EQ(hex.precision(), 6);

    std::ostringstream zero;
    // The 0 is read as the fill flag and the 5 as the width; the zero fill then selects internal
    // adjustment.
    Fmt("%05d").apply(zero);
    EXPECT_EQ(zero.flags(), std::ios_base::dec | std::ios_base::internal);
    EXPECT_EQ(zero.fill(), '0');
    EXPECT_EQ(zero.width(), 5);

    std::ostringstream sci;
    Fmt("%-+10.3E").apply(sci);
    EXPECT_EQ(sci.flags(), std::ios_base::dec | std::ios_base::left | std::ios_base::showpos |
                               std::ios_base::scientific | std::ios_base::uppercase);
    EXPECT_EQ(sci.precision(), 3);
}

} // namespace
} // namespace Qor
