/*
 * Checks the binary form from single integers up to whole inputs, together with the float
 * conversions it relies on. TestWriter calls chain and append, so a row of calls spells the bytes
 * in reading order: a statement's id, its arguments, then its count of sub-statements. parse_all
 * and error_of run a Parser over those bytes and give the statements or the error's text, while
 * integer_of calls BinaryParser directly.
 */
#include "datafile/binaryparser.h"
#include "datafile/binfloat.h"
#include "datafile/data_error.h"
#include "datafile/input.h"
#include "datafile/parser.h"
#include "datafile/symbol.h"
#include "datafile/testwriter.h"
#include "io/memory.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace std::string_literals;

// Reads one integer of the binary form: its value, or the error's text.
std::string integer_of(const std::string &bytes)
{
    IO::Memory memory(bytes.data(), bytes.size());
    Input in(memory);
    std::string source = "t";
    BinaryParser parser(in, source);
    try {
        return std::to_string(parser.parse_int());
    } catch (const std::exception &e) {
        // With no Parser around it the message comes bare, without the source and line seen in
        // error_of.
        return e.what();
    }
}

TEST(BinaryParserTest, Integers)
{
    // Bit 6 of the first byte is the sign, so one byte spans -64 to 63, and 64 needs a leading
    // group of zeros. A ten-byte integer must begin with a group of all zeros or all ones:
    // beginning with 0x81 it would mean 2^63, one more than the largest long.
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"\x00"s, "0"},
        {"\x01"s, "1"},
        {"\x3f"s, "63"},
        {"\x7f"s, "-1"},
        {"\x40"s, "-64"},
        {"\x80\x40"s, "64"},
        {"\xff\x3f"s, "-65"},
        {"\x82\x2c"s, "300"},
        {"\x80\x00"s, "0"}, // not the shortest form
        {"\xff\x7f"s, "-1"},
        {"\xbf\xff\xff\xff\xff\xff\xff\xff\x7f"s, "4611686018427387903"}, // nine bytes: 63 bits
        {"\xc0\x80\x80\x80\x80\x80\x80\x80\x00"s, "-4611686018427387904"},
        {"\x80\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s, "9223372036854775807"},
        {"\xff\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, "-9223372036854775808"},
        {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s, "-1"},
        {"\x81\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, "integer longer than 64 bits"},
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, "integer longer than 64 bits"},
        {""s, "at end of input"},
        {"\x82"s, "at end of input"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(integer_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);

    // Values on both sides of a change in length: 8191 is the largest that fits two bytes and 8192
    // takes three.
    for (long value : {0L, -1L, 63L, 64L, -64L, -65L, 8191L, 8192L, -8193L, LONG_MAX, LONG_MIN,
                       (1L << 62) - 1, -(1L << 62), 1L << 62})
        EXPECT_EQ(integer_of(TestWriter("").integer(value).bytes), std::to_string(value));
}

TEST(BinFloatTest, Widths)
{
    // One entry for each width from 8 to 64 bits in steps of 8; those for 16, 32 and 64 match the
    // IEEE formats.
    const int exponents[] = {2, 5, 6, 8, 8, 9, 10, 11};
    for (unsigned n = 8; n <= 64; n += 8) {
        BinFloat::Bits bits(n);
        EXPECT_EQ(bits.exponent_bits, exponents[n / 8 - 1]) << n;
        EXPECT_EQ(bits.exponent_bits + bits.mantissa_bits + 1, static_cast<int>(n));
    }
}

// Widens a pattern to a double by the same two steps parse_float uses outside its fast path.
double from_bits(std::uint64_t bits, unsigned width)
{
    BinFloat::Parts parts = BinFloat::explode(bits, BinFloat::Bits(width));
    return std::bit_cast<double>(BinFloat::compose(parts, BinFloat::Bits(64)));
}

// The reverse of from_bits; narrowing drops mantissa bits, so this is where rounding shows.
std::uint64_t to_bits(double value, unsigned width)
{
    BinFloat::Parts parts =
        BinFloat::explode(std::bit_cast<std::uint64_t>(value), BinFloat::Bits(64));
    return BinFloat::compose(parts, BinFloat::Bits(width));
}

TEST(BinFloatTest, ExplodeAndCompose)
{
    EXPECT_EQ(from_bits(0x3f800000, 32), 1.0);
    EXPECT_EQ(from_bits(0xbf000000, 32), -0.5);
    EXPECT_EQ(from_bits(0x40490fdb, 32), static_cast<double>(3.14159265f));
    EXPECT_EQ(from_bits(0x7f800000, 32), INFINITY);
    EXPECT_EQ(from_bits(0xff800000, 32), -INFINITY);
    EXPECT_EQ(from_bits(0x7fc00000, 32), INFINITY); // a NaN
    EXPECT_EQ(from_bits(0x3c00, 16), 1.0);
    EXPECT_EQ(from_bits(0x7bff, 16), 65504.0);

    // Negative zero and denormals become positive zero.
    for (std::uint64_t bits : {0x80000000ull, 0x00000001ull, 0x807fffffull}) {
        double value = from_bits(bits, 32);
        // -0.0 compares equal to 0.0, so the sign needs a check of its own.
        EXPECT_EQ(value, 0.0);
        EXPECT_FALSE(std::signbit(value));
    }

    // Normal doubles, up to the largest and down to the smallest, must come back unchanged.
    for (double value : {M_PI, 1e300, -1e-300, DBL_MAX, DBL_MIN, -0.1})
        EXPECT_EQ(from_bits(to_bits(value, 64), 64), value);
    EXPECT_EQ(to_bits(std::nan(""), 64), 0x7ff0000000000000ull);

    const double half_step = std::ldexp(1.0, -11);        // half the spacing of halves near 1
    EXPECT_EQ(to_bits(1.0 + half_step, 16), 0x3c01u);     // half up
    EXPECT_EQ(to_bits(1.0 + half_step / 2, 16), 0x3c00u); // down
    EXPECT_EQ(to_bits(2.0 - half_step, 16), 0x4000u);     // carries into the exponent
    EXPECT_EQ(to_bits(-1.0, 16), 0xbc00u);
    // Halves near 65504, the largest, are 32 apart, so 65519 lies just under the midpoint 65520
    // and rounds down.
    EXPECT_EQ(to_bits(65519.0, 16), 0x7bffu);
    EXPECT_EQ(to_bits(65520.0, 16), 0x7c00u); // rounds past the largest: infinity
    EXPECT_EQ(to_bits(-1e10, 16), 0xfc00u);
    // The exponent -34 plus the bias 15 is below 1, which gives zero and not a denormal.
    EXPECT_EQ(to_bits(1e-10, 16), 0u);
    // Eight bits leave 2 for the exponent, with a bias of 1, and 5 for the mantissa, so 1.0 is 1
    // << 5.
    EXPECT_EQ(to_bits(1.0, 8), 0x20u);
}

// Stops at the first statement that is not valid, which marks the end of the input. An error
// passes through as an exception, and the statements before it are lost.
std::vector<Statement> parse_all(const std::string &bytes)
{
    IO::Memory memory(bytes.data(), bytes.size());
    Parser parser(memory, "t");
    std::vector<Statement> statements;
    for (Statement st = parser.parse(); st.valid; st = parser.parse())
        statements.push_back(st);
    return statements;
}

// The error of parsing every statement, or empty.
std::string error_of(const std::string &bytes)
{
    // Only data_error is caught, so an exception of another type fails the test.
    try {
        parse_all(bytes);
        return "";
    } catch (const data_error &e) {
        return e.what();
    }
}

TEST(BinaryParserTest, WorkedExample)
{
    TestWriter w;
    // 0x7f is -1, the id of __kwd: it defines id 1 as "pos" with signature "fff", and the last 0
    // is the count of sub-statements.
    w.raw({0x7f, 0x01, 0x03, 'p', 'o', 's', 0x03, 'f', 'f', 'f', 0x00});
    // Id 1, three big-endian floats of four bytes each, and a count of 0.
    w.raw({0x01, 0x3f, 0x80, 0, 0, 0x40, 0, 0, 0, 0xbf, 0, 0, 0, 0x00});
    // 0x7e is -2, the id of __str: it stores "red" as entry 2.
    w.raw({0x7e, 0x02, 0x03, 'r', 'e', 'd', 0x00});
    // The string's length -2 and the symbol's number 2 both lead to table entry 2. Keyword ids and
    // table numbers are separate, so 2 can serve as both.
    w.define(2, "paint", "se").integer(2).integer(-2).integer(2).integer(0);

    std::vector<Statement> all = parse_all(w.bytes);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].keyword, "pos");
    EXPECT_EQ(all[0].get_signature(), "fff");
    EXPECT_EQ(all[0].args[0].value.value<double>(), 1.0);
    EXPECT_EQ(all[0].args[1].value.value<double>(), 2.0);
    EXPECT_EQ(all[0].args[2].value.value<double>(), -0.5);
    EXPECT_EQ(all[0].line, 0u);
    EXPECT_EQ(all[0].source, "t");
    EXPECT_EQ(all[1].args[0].value.value<std::string>(), "red");
    EXPECT_EQ(all[1].args[1].value.value<Symbol>().name, "red");
}

TEST(BinaryParserTest, StatementsWithBlocksAndEveryLetter)
{
    // The blank line after __bin; must not be read as binary data, where byte 10 would be an
    // undefined id.
    TestWriter w("\n// text first\na 1;\n__bin;\n\n");
    w.define(1, "item", "bifse").define(2, "leaf", "").entry(7, "sym");
    // 7 is the symbol's table number, and the last 2 announces the two statements below.
    w.integer(1).boolean(true).integer(-300).real(0.25).string("text").integer(7).integer(2);
    w.integer(2).integer(0);
    // The second leaf holds a leaf of its own.
    w.integer(2).integer(1).integer(2).integer(0);

    std::vector<Statement> all = parse_all(w.bytes);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].keyword, "a");
    const Statement &item = all[1];
    EXPECT_EQ(item.get_signature(), "bifse");
    EXPECT_TRUE(item.args[0].value.value<bool>());
    EXPECT_EQ(item.args[1].value.value<long>(), -300);
    EXPECT_EQ(item.args[2].value.value<double>(), 0.25);
    EXPECT_EQ(item.args[3].value.value<std::string>(), "text");
    EXPECT_EQ(item.args[4].value.value<Symbol>().name, "sym");
    ASSERT_EQ(item.sub.size(), 2u);
    EXPECT_TRUE(item.sub.front().sub.empty());
    EXPECT_EQ(item.sub.back().sub.size(), 1u);
}

TEST(BinaryParserTest, Precision)
{
    TestWriter w;
    // The definition says only "f"; the size comes from the latest precision, so id 1 reads 8
    // bytes here, then 2, then 1.
    w.define(1, "v", "f").precision(64).integer(1).real(M_PI, 64).integer(0);
    w.precision(16).integer(1).real(1.5, 16).integer(0);
    w.precision(8).integer(1).real(-2.0, 8).integer(0);
    std::vector<Statement> all = parse_all(w.bytes);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].args[0].value.value<double>(), M_PI);
    EXPECT_EQ(all[1].args[0].value.value<double>(), 1.5);
    EXPECT_EQ(all[2].args[0].value.value<double>(), -2.0);
}

TEST(BinaryParserTest, RedefinitionAffectsLaterStatements)
{
    TestWriter w;
    // The first statement has to keep its keyword "a" after id 1 is given a new meaning.
    w.define(1, "a", "i").integer(1).integer(5).integer(0);
    w.define(1, "b", "s").integer(1).string("x").integer(0);
    std::vector<Statement> all = parse_all(w.bytes);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].keyword + all[0].get_signature(), "ai");
    EXPECT_EQ(all[1].keyword + all[1].get_signature(), "bs");
}

TEST(BinaryParserTest, ControlStatements)
{
    TestWriter w("__src \"one\";\n__bin;\n");
    // __text and __src have no built-in ids, so the file defines them like ordinary statements.
    w.define(1, "a", "").define(2, "__text", "").define(3, "__src", "s");
    // In order: __src with "two", then a, then __text, which returns to the text form for the b
    // below.
    w.integer(3).string("two").integer(0).integer(1).integer(0).integer(2).integer(0);
    w.bytes += "b;\n__bin;\n";
    w.integer(1).integer(0); // the definitions went with the old binary mode

    IO::Memory memory(w.bytes.data(), w.bytes.size());
    Parser parser(memory, "f");
    Statement a = parser.parse();
    EXPECT_EQ(a.keyword, "a");
    EXPECT_EQ(a.source, "f[two]");
    Statement b = parser.parse();
    EXPECT_EQ(b.keyword, "b");
    EXPECT_EQ(b.line, 3u); // the binary form's line counts its bytes of value 10
    EXPECT_THROW(parser.parse(), data_error);
}

TEST(BinaryParserTest, LookupAndDefinitionErrors)
{
    // The key's type tells the two lookups apart: int for a statement id, unsigned int for a table
    // entry. Id -1 is refused, so __kwd cannot be redefined; 12 bits are not whole bytes, and 0
    // and 72 lie outside 8 to 64.
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {TestWriter().integer(5).bytes, "t:2: Qor::key_error (int(5))"},
        {TestWriter().define(1, "s", "s").integer(1).integer(-1).integer(0).bytes,
         "t:2: Qor::key_error (unsigned int(1))"},
        {TestWriter().define(1, "e", "e").entry(2, "x").integer(1).integer(3).integer(0).bytes,
         "t:2: Qor::key_error (unsigned int(3))"},
        {TestWriter().define(0, "k", "").bytes, "t:2: Qor::DataFile::bad_definition (__kwd)"},
        {TestWriter().define(-1, "k", "").bytes, "t:2: Qor::DataFile::bad_definition (__kwd)"},
        {TestWriter().define(1, "k", "ix").bytes, "t:2: Qor::DataFile::bad_definition (__kwd)"},
        {TestWriter().entry(0, "x").bytes, "t:2: Qor::DataFile::bad_definition (__str)"},
        {TestWriter().precision(12).bytes, "t:2: Qor::DataFile::bad_definition (__flt)"},
        {TestWriter().precision(0).bytes, "t:2: Qor::DataFile::bad_definition (__flt)"},
        {TestWriter().precision(72).bytes, "t:2: Qor::DataFile::bad_definition (__flt)"},
        // A definition keyword given another signature by the file.
        {TestWriter().define(1, "__kwd", "").integer(1).integer(0).bytes,
         "t:2: Qor::type_mismatch (expected: long\nactual: void)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(error_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    // Length 0 is an empty string, not a reference to table entry 0.
    EXPECT_EQ(error_of(TestWriter().define(1, "s", "s").integer(1).integer(0).integer(0).bytes),
              "");
}

TEST(BinaryParserTest, DamagedInputIsRejected)
{
    TestWriter defined;
    defined.define(1, "k", "ifbs").define(2, "b", "");
    // Each call copies the definitions and begins statement 1, so an integer, a float, a boolean,
    // a string and the count are due next.
    auto statement = [&] {
        return TestWriter(defined.bytes).integer(1);
    };
    // The input breaks off later from case to case. The length 1 << 30 is backed by only four
    // bytes, 1 << 40 is a valid integer but no 32-bit length, and the count of 1000000000 fails at
    // the first missing id.
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {statement().bytes, "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {statement().integer(1).raw({0x3f, 0x80}).bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {statement().integer(1).real(1).bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {statement().integer(1).real(1).boolean(true).integer(1 << 30).string("abc").bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {statement().integer(1).real(1).boolean(true).integer(1L << 40).bytes,
         "t:2: Qor::DataFile::binary_error (integer out of range)"},
        {statement().integer(1).real(1).boolean(true).string("").integer(-1).bytes,
         "t:2: Qor::DataFile::binary_error (negative count)"},
        {statement()
             .integer(1)
             .real(1)
             .boolean(true)
             .string("")
             .integer(2)
             .integer(2)
             .integer(0)
             .bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {statement().integer(1).real(1).boolean(true).string("").integer(1000000000).bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(error_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(BinaryParserTest, DeepNestingIsRejected)
{
    // Wraps depth statements, each with a count of 1, around an innermost one with a count of 0.
    auto nested = [](unsigned depth) {
        TestWriter w;
        w.define(1, "a", "");
        for (unsigned n = 0; n < depth; ++n)
            w.integer(1).integer(1);
        w.integer(1).integer(0);
        return w.bytes;
    };
    // The innermost statement sits at the limit itself, which is accepted because it opens no
    // block.
    EXPECT_EQ(error_of(nested(ParserMode::max_nesting)), "");
    EXPECT_EQ(error_of(nested(ParserMode::max_nesting + 1)),
              "t:2: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
    // The check comes before the recursion, so even this depth ends in an error after 256 nested
    // calls and not in an exhausted stack.
    EXPECT_EQ(error_of(nested(1000000)),
              "t:2: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
}

} // namespace
} // namespace Qor::DataFile
