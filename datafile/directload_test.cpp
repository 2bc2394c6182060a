/*
 * Tests that object loaders fill their objects alike from the text, JSON and binary forms of a
 * data file, and that failures name the place. Inputs are literals or bytes built with TestWriter.
 * load_directly runs a loader straight on the parser, while load_by_statements gathers the
 * statements into a tree first and loads that. Part tries the sorts of action a keyword can have,
 * Widths and Reals the limits of the number types. The helpers turn a data_error into its text, so
 * that the tables of cases can hold values and errors side by side.
 */
#include "datafile/data_error.h"
#include "datafile/objectloader.h"
#include "datafile/parser.h"
#include "datafile/testwriter.h"
#include "io/memory.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

enum class Kind { PLAIN, FANCY };

// Lets a keyword take a Kind. A word other than the two is refused with lexical_error, not given a
// default.
void operator>>(const LexicalConverter &conv, Kind &kind)
{
    if (conv.get() == "plain")
        kind = Kind::PLAIN;
    else if (conv.get() == "fancy")
        kind = Kind::FANCY;
    else
        throw lexical_error(format("conversion of '%s' to Kind", conv.get()));
}

// A tree of parts with members of different types, so that one object shows the result of a whole
// load.
struct Part {
    std::string name;
    int count = 0;
    double weight = 0;
    bool on = false;
    Kind kind = Kind::PLAIN;
    std::vector<float> values;
    std::string note;
    std::vector<Part> children;
    int finished = 0;

    // Compares the children too, and finished, so one EXPECT_EQ of two parts covers the whole
    // tree.
    bool operator==(const Part &) const = default;

    class Loader : public ObjectLoader<Part> {
    public:
        explicit Loader(Part &p)
            : ObjectLoader<Part>(p)
        {
            add("name", &Part::name);
            add("count", &Part::count);
            add("weight", &Part::weight);
            // One statement fills two members: "size 7 1.25" sets count to 7 and weight to 1.25,
            // over what earlier statements gave them.
            add("size", &Part::count, &Part::weight);
            add("on", &Part::on);
            add("kind", &Part::kind);
            // A handler with one vector takes any number of values, integers among them: "values 1
            // 2.5 -3;" gives three floats and "values;" an empty vector.
            add("values", &Loader::values);
            // The handler's parameter types set what the statement must hold: a string, an
            // integer, a number, a boolean and a Kind, in this order.
            add("note", &Loader::set_note);
            add("child", &Loader::child);
            add("skip", &Loader::skip);
            // With no action, the statement is accepted and dropped, whatever its arguments and
            // block. The fixture's block holds "whatever", which has no action here and would fail
            // if it were loaded.
            add("ignored", nullptr);
            add("where", &Loader::where);
        }

    private:
        // Counts instead of setting a flag, so that a finish run twice for one part would show.
        void finish() override { ++obj->finished; }
        void values(const std::vector<float> &v) { obj->values = v; }
        void set_note(const std::string &text, int n, float f, bool b, Kind k)
        {
            // The Kind is written as its number, so plain gives the 0 at the end of "n 4 0.5 false
            // 0".
            obj->note = format("%s %d %s %s %d", text, n, f, b, static_cast<int>(k));
        }
        void child(const std::string &name)
        {
            Part part;
            part.name = name;
            Loader sub(part);
            // Loads the block of the child statement being handled into part, so it must run
            // inside this handler. The copy is pushed afterwards, when the part is filled and
            // finished.
            load_sub(sub);
            obj->children.push_back(part);
        }
        // Never calls load_sub, so the block must be passed over without any of its statements
        // taking effect.
        void skip() {}
        // get_source needs a current statement. A direct load of the binary form has none, and
        // ErrorsNameTheFile expects the logic_error that follows.
        void where() { obj->note = get_source(); }
    };
};

// The last line overwrites count 3 and weight 2. The names "no" and the counts 98 and 99 stand in
// skipped blocks, so any of them in the result would betray a block that was loaded.
const char *const text_fixture = R"(
name "root";
count 3;
weight 2;
on true;
kind fancy;
values 1 2.5 -3;
note "n" 4 0.5 false plain;
skip { count 99; child "x" { count 98; }; };
ignored 1 "a" { whatever 1; };
child "a" {
    count 1;
    skip { name "no"; skip { name "no"; }; };
    child "b" { weight 0.5; values; };
    kind plain;
};
size 7 1.25;
)";

// The statements of text_fixture in binary form. Each is written as its id, its arguments and the
// number of statements in its block, 0 for none; that number must be kept in step with the lines
// that follow.
std::string binary_fixture()
{
    TestWriter w;
    // An id stands for a keyword with one signature, so weight has two ids: 3 for the integer in
    // "weight 2" and 12 for the real in "weight 0.5". values has two as well, 6 and 13.
    w.define(1, "name", "s").define(2, "count", "i").define(3, "weight", "i");
    w.define(4, "on", "b").define(5, "kind", "e").define(6, "values", "ifi");
    w.define(7, "note", "sifbe").define(8, "skip", "").define(9, "child", "s");
    w.define(10, "ignored", "is").define(11, "whatever", "i").define(12, "weight", "f");
    w.define(13, "values", "").define(14, "size", "if");
    // Words that later arguments refer to by number: kind is written as 1 for fancy or 2 for
    // plain.
    w.entry(1, "fancy").entry(2, "plain").entry(3, "no");

    w.integer(1).string("root").integer(0);
    w.integer(2).integer(3).integer(0);
    w.integer(3).integer(2).integer(0);
    w.integer(4).boolean(true).integer(0);
    w.integer(5).integer(1).integer(0);
    w.integer(6).integer(1).real(2.5).integer(-3).integer(0);
    // The 2 before the closing 0 is the word plain, not a count.
    w.integer(7).string("n").integer(4).real(0.5).boolean(false).integer(2).integer(0);
    // Two statements in the block: a count, and a child that has a block of one statement itself.
    w.integer(8).integer(2);
    /**/ w.integer(2).integer(99).integer(0);
    /**/ w.integer(9).string("x").integer(1).integer(2).integer(98).integer(0);
    // The second 1 after "a" is not an argument: the first 1 after it counts the block's
    // statements, then 11 is the id of whatever and 1 its value.
    w.integer(10).integer(1).string("a").integer(1).integer(11).integer(1).integer(0);
    // Four statements belong to "a": count, skip, child and kind. In the skipped ones, -3 in the
    // place of a string refers to entry 3, "no".
    w.integer(9).string("a").integer(4);
    /**/ w.integer(2).integer(1).integer(0);
    /**/ w.integer(8).integer(2);
    /**/ /**/ w.integer(1).integer(-3).integer(0);
    /**/ /**/ w.integer(8).integer(1).integer(1).integer(-3).integer(0);
    /**/ w.integer(9).string("b").integer(2).integer(12).real(0.5).integer(0);
    /**/ /**/ w.integer(13).integer(0);
    /**/ w.integer(5).integer(2).integer(0);
    w.integer(14).integer(7).real(1.25).integer(0);
    return w.bytes;
}

// Reads to the end of the input with the parser named "t", which is why the expected errors begin
// with "t:".
Part load_directly(const std::string &data)
{
    IO::Memory memory(data.data(), data.size());
    Parser parser(memory, "t");
    Part part;
    Part::Loader loader(part);
    loader.load(parser);
    return part;
}

Part load_by_statements(const std::string &data)
{
    IO::Memory memory(data.data(), data.size());
    Parser parser(memory, "t");
    // A statement that was never parsed; it only holds the top-level statements as its block, so
    // that the loader can take them as one tree.
    Statement root;
    for (Statement st = parser.parse(); st.valid; st = parser.parse())
        root.sub.push_back(st);
    Part part;
    Part::Loader loader(part);
    loader.load(root);
    return part;
}

// Checks the text form member by member, then compares the other loads with that result.
TEST(DirectLoadTest, TextAndBinaryFormsLoadAlike)
{
    Part from_text = load_directly(text_fixture);
    EXPECT_EQ(from_text.name, "root");
    // From size, the last statement, not the 3 given first.
    EXPECT_EQ(from_text.count, 7);
    EXPECT_EQ(from_text.weight, 1.25);
    EXPECT_TRUE(from_text.on);
    EXPECT_EQ(from_text.kind, Kind::FANCY);
    EXPECT_EQ(from_text.values, (std::vector<float>{1, 2.5, -3}));
    EXPECT_EQ(from_text.note, "n 4 0.5 false 0");
    EXPECT_EQ(from_text.finished, 1);
    ASSERT_EQ(from_text.children.size(), 1u);
    const Part &a = from_text.children[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.finished, 1);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0].weight, 0.5);
    EXPECT_EQ(a.kind, Kind::PLAIN);

    std::string binary = binary_fixture();
    // The same bytes go both ways, straight from the parser and through a tree of statements, and
    // must give equal parts.
    EXPECT_EQ(load_directly(binary), from_text);
    EXPECT_EQ(load_by_statements(binary), from_text);
}

// The error of loading a text or binary file, or empty.
std::string load_error(const std::string &data)
{
    // Only data_error is turned into text; another exception would leave the helper and fail the
    // test, so the tables also check that causes arrive wrapped.
    try {
        load_directly(data);
        return "";
    } catch (const data_error &e) {
        return e.what();
    }
}

TEST(DirectLoadTest, ErrorsNameTheFile)
{
    TestWriter w;
    // count is defined with a string although the member is an int: the definition itself passes,
    // and the error comes when the statement is used.
    w.define(1, "pas", "").define(2, "count", "s").define(3, "where", "").define(4, "child", "s");
    w.define(5, "on", "b").define(6, "__end", "");
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {TestWriter(w).integer(1).integer(0).bytes, "t:2: Qor::DataFile::unknown_keyword (pas)"},
        {TestWriter(w).integer(2).string("x").integer(0).bytes,
         "t:2: Qor::DataFile::invalid_signature (count s)"},
        {TestWriter(w).integer(3).integer(0).bytes, "t:2: std::logic_error (no current statement)"},
        {TestWriter(w).integer(4).string("c").integer(1).integer(1).integer(0).bytes,
         "t:2: Qor::DataFile::unknown_keyword (pas)"},
        {TestWriter(w).integer(4).string("c").integer(2).integer(5).boolean(true).integer(0).bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
        {TestWriter(w).integer(4).string("c").integer(1).integer(9).integer(0).bytes,
         "t:2: Qor::key_error (int(9))"},
        {TestWriter(w).integer(9).bytes, "t:2: Qor::key_error (int(9))"},
        // Inside a block, a control keyword is an ordinary one.
        {TestWriter(w).integer(4).string("c").integer(1).integer(6).integer(0).bytes,
         "t:2: Qor::DataFile::unknown_keyword (__end)"},
        {TestWriter(w).integer(4).string("c").integer(-1).bytes,
         "t:2: Qor::DataFile::binary_error (negative count)"},
        // Bytes of value 10 count as line breaks, as in the errors of Parser::parse.
        {TestWriter(w).integer(4).string("a\n\n").integer(1).integer(1).integer(0).bytes,
         "t:4: Qor::DataFile::unknown_keyword (pas)"},
        // The data before the error was read.
        {TestWriter(w).integer(4).string("c").integer(0).integer(4).bytes,
         "t:2: Qor::DataFile::syntax_error (at end of input)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(load_error(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// One parameter of each width and signedness.
struct Widths {
    std::int8_t s8 = 0;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::int32_t s32 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;

    class Loader : public ObjectLoader<Widths> {
    public:
        explicit Loader(Widths &w)
            : ObjectLoader<Widths>(w)
        {
            add("s8", &Widths::s8);
            add("u8", &Widths::u8);
            add("u16", &Widths::u16);
            add("s32", &Widths::s32);
            add("u32", &Widths::u32);
            add("u64", &Widths::u64);
        }
    };
};

// Loads "keyword value" in the text and the binary form; the bit pattern stored, or the error.
std::vector<std::string> load_width(const std::string &keyword, long value)
{
    TestWriter binary;
    // The definition, then one statement: id 1, the value, and 0 for no block.
    binary.define(1, keyword, "i").integer(1).integer(value).integer(0);
    std::vector<std::string> results;
    for (const std::string &data : {format("%s %d;", keyword, value), binary.bytes}) {
        IO::Memory memory(data.data(), data.size());
        Parser parser(memory, "t");
        Widths widths;
        Widths::Loader loader(widths);
        try {
            loader.load(parser);
            // The members start at zero and one keyword is loaded, so the OR gives the bits of
            // that member. The casts to unsigned stop the sign from spreading: -128 in s8 gives
            // 0x80, not 0xffffffffffffff80.
            const std::uint64_t bits = std::uint8_t(widths.s8) | widths.u8 | widths.u16 |
                                       std::uint32_t(widths.s32) | widths.u32 | widths.u64;
            results.push_back(format("%#x", bits));
        } catch (const data_error &e) {
            results.push_back(e.what());
        }
    }
    return results;
}

// A member takes what fits its width as either a signed or an unsigned number, whatever its own
// sign. For 8 bits that is -128 to 255: s8 takes 255 as 0xff and u8 takes -1 as 0xff, while 256
// and -129 are refused.
TEST(DirectLoadTest, IntegersTakeTheBitPatternsOfTheirWidth)
{
    const struct {
        const char *keyword;
        // Needs a long of 64 bits: 1L << 40 and -2147483649 do not fit in 32.
        long value;
        std::string expected;
    } cases[] = {
        {"s32", 0xFF8000FF, "0xff8000ff"},
        {"s32", -1, "0xffffffff"},
        {"s32", 0xFFFFFFFF, "0xffffffff"},
        {"u32", -1, "0xffffffff"},
        {"u32", -2147483648, "0x80000000"},
        {"s8", 255, "0xff"},
        {"s8", -128, "0x80"},
        {"u8", -1, "0xff"},
        {"u16", -32768, "0x8000"},
        {"u64", -1, "0xffffffffffffffff"},
        {"s8", 256, "t:1: Qor::lexical_error (conversion of '256' to 8-bit integer)"},
        {"u8", 300, "t:1: Qor::lexical_error (conversion of '300' to 8-bit integer)"},
        {"s8", -129, "t:1: Qor::lexical_error (conversion of '-129' to 8-bit integer)"},
        {"u16", 65536, "t:1: Qor::lexical_error (conversion of '65536' to 16-bit integer)"},
        {"u32", 1L << 40, "t:1: Qor::lexical_error (conversion of '1099511627776' to 32-bit integer)"},
        {"s32", -2147483649, "t:1: Qor::lexical_error (conversion of '-2147483649' to 32-bit integer)"},
    };
    for (const auto &c : cases) {
        // The binary form counts the line break after "__bin;".
        std::string binary = c.expected;
        // Only errors carry a line number; an expected value such as "0xff" stays the same for
        // both forms.
        if (binary.compare(0, 4, "t:1:") == 0)
            binary.replace(0, 4, "t:2:");
        EXPECT_EQ(load_width(c.keyword, c.value), (std::vector<std::string>{c.expected, binary}))
            << c.keyword << " " << c.value;
    }
}

// One floating-point parameter of each width.
struct Reals {
    float f32 = 0;
    double f64 = 0;

    class Loader : public ObjectLoader<Reals> {
    public:
        explicit Loader(Reals &r)
            : ObjectLoader<Reals>(r)
        {
            add("f32", &Reals::f32);
            add("f64", &Reals::f64);
        }
    };
};

// Loads "keyword number" in the text, JSON and binary forms, the last with the value in double
// precision; the number stored, or the error.
std::vector<std::string> load_real(const std::string &keyword, const std::string &text,
                                   double value)
{
    TestWriter binary;
    // Written with 64 bits so that the loader gets the value itself: 1e39 as a 32-bit float would
    // already be infinite in the file.
    binary.precision(64).define(1, keyword, "f").integer(1).real(value, 64).integer(0);
    std::vector<std::string> results;
    for (const std::string &data :
         {format("%s %s;", keyword, text), format("{\"%s\": %s}", keyword, text), binary.bytes}) {
        IO::Memory memory(data.data(), data.size());
        Parser parser(memory, "t");
        Reals reals;
        Reals::Loader loader(reals);
        try {
            loader.load(parser);
            // A float is widened to double so that both keywords print through the same format.
            results.push_back(format("%g", keyword == "f32" ? double(reals.f32) : reals.f64));
        } catch (const data_error &e) {
            results.push_back(e.what());
        }
    }
    return results;
}

TEST(DirectLoadTest, NumbersMustFitTheirFloatingPointType)
{
    const double inf = std::numeric_limits<double>::infinity();
    // About 1.23e39, beyond a float, whose largest value is about 3.4028235e38, and written
    // without an exponent.
    const std::string forty_digits = "1234567890123456789012345678901234567890.0";
    const auto zeros = [](std::size_t n) { return std::string(n, '0'); };
    // Numbers in text meet the limits of a double first: 1e400 is refused as 64-bit even for f32,
    // while 1e39 is a good double and fails only as 32-bit. The binary form starts from the
    // double, so there -inf is refused at the member's own width. Too small a number is no error:
    // 1e-50 becomes 0 in a float.
    const struct {
        const char *keyword;
        std::string text;
        // Goes only into the binary form, so it must be kept equal to what the text says, or be
        // infinite where the text is beyond a double.
        double value;
        std::string expected;
        // When the binary form, which holds the value and not the text, reads otherwise.
        std::string binary = "";
    } cases[] = {
        {"f32", "3.4e38", 3.4e38, "3.4e+38"},
        {"f32", "-3.4e38", -3.4e38, "-3.4e+38"},
        {"f32", "1e-50", 1e-50, "0"},
        // The refusals quote the number as written, or the shortest text of the binary form's
        // value, never a rounded one that would read like a number that fits.
        {"f32", "1e39", 1e39,
         "t:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '1e+39' to 32-bit floating-point)"},
        {"f32", "-1e39", -1e39,
         "t:1: Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '-1e+39' to 32-bit floating-point)"},
        {"f32", "3.4028236e38", 3.4028236e38,
         "t:1: Qor::lexical_error (conversion of '3.4028236e38' to 32-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '3.4028236e+38' to 32-bit floating-point)"},
        {"f32", forty_digits, 1.2345678901234568e39,
         "t:1: Qor::lexical_error (conversion of '" + forty_digits + "' to 32-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '1.2345678901234568e+39' to 32-bit "
         "floating-point)"},
        {"f64", "1e39", 1e39, "1e+39"},
        {"f64", "-1e308", -1e308, "-1e+308"},
        {"f64", "1e400", inf,
         "t:1: Qor::lexical_error (conversion of '1e400' to 64-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of 'inf' to 64-bit floating-point)"},
        {"f32", "-1e400", -inf,
         "t:1: Qor::lexical_error (conversion of '-1e400' to 64-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '-inf' to 32-bit floating-point)"},
        // The first significant digit after the point: as far beyond as 5e38 and 5e308.
        {"f32", ".5" + zeros(39) + "e39", 5e38,
         "t:1: Qor::lexical_error (conversion of '.5" + zeros(39) +
             "e39' to 32-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of '5e+38' to 32-bit floating-point)"},
        {"f64", "0.5" + zeros(309) + "e309", inf,
         "t:1: Qor::lexical_error (conversion of '0.5" + zeros(309) +
             "e309' to 64-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of 'inf' to 64-bit floating-point)"},
        // An exponent beyond an int: zero on a zero or a vanishing number.
        {"f64", "1e99999999999", inf,
         "t:1: Qor::lexical_error (conversion of '1e99999999999' to 64-bit floating-point)",
         "t:2: Qor::lexical_error (conversion of 'inf' to 64-bit floating-point)"},
        {"f64", "1e-99999999999", 0, "0"},
        {"f32", "0.0e99999999999", 0, "0"},
    };
    for (const auto &c : cases) {
        // An empty binary means the same result as the text, apart from the line number set below.
        std::string binary = c.binary.empty() ? c.expected : c.binary;
        if (binary.compare(0, 4, "t:1:") == 0)
            binary.replace(0, 4, "t:2:");
        // The text and JSON forms must agree exactly, errors included, hence the same string
        // twice.
        EXPECT_EQ(load_real(c.keyword, c.text, c.value),
                  (std::vector<std::string>{c.expected, c.expected, binary}))
            << c.keyword << " " << c.text;
    }
}

TEST(DirectLoadTest, DeepNestingIsRejected)
{
    // Makes depth blocks, one inside the other, around a last child with no block. A depth of 2
    // writes three children, two of them with a block.
    auto nested = [](unsigned depth) {
        TestWriter w;
        w.define(1, "child", "s");
        for (unsigned n = 0; n < depth; ++n)
            w.integer(1).string("c").integer(1);
        w.integer(1).string("c").integer(0);
        return w.bytes;
    };
    // The limit itself still loads, and one more is refused, so the two lines fix the exact
    // boundary.
    EXPECT_EQ(load_error(nested(ParserMode::max_nesting)), "");
    EXPECT_EQ(load_error(nested(ParserMode::max_nesting + 1)),
              "t:2: Qor::DataFile::syntax_error (blocks nested deeper than 256)");
}

// Loaders remember the action of each statement kind; an id defined again is another kind.
TEST(DirectLoadTest, RedefinedIdsTakeTheirNewAction)
{
    // Id 1 is count, then weight, then name, with a statement after each definition. An action
    // remembered by the id alone would send 0.5 and "again" to count.
    TestWriter w;
    w.define(1, "count", "i").integer(1).integer(5).integer(0);
    w.define(1, "weight", "f").integer(1).real(0.5).integer(0);
    w.define(1, "name", "s").integer(1).string("again").integer(0);

    Part part = load_directly(w.bytes);
    EXPECT_EQ(part.count, 5);
    EXPECT_EQ(part.weight, 0.5);
    EXPECT_EQ(part.name, "again");
}

TEST(DirectLoadTest, FormsSwitchInOneFile)
{
    // Starts as text; the statement "__bin;" switches to the binary form from the next line on.
    TestWriter w("count 1;\n__bin;\n");
    w.define(1, "name", "s").define(2, "__text", "").define(3, "__end", "");
    // A string for name, then id 2, __text, which takes no arguments and switches back to text.
    w.integer(1).string("bin").integer(0).integer(2).integer(0);
    w.bytes += "weight 0.5; __bin;\n";
    // Ids 1 and 2 are given new meanings after the second switch: 1 was name and is now on, 2 was
    // __text and is now __end.
    w.define(1, "on", "b").define(2, "__end", "");
    w.integer(1).boolean(true).integer(0).integer(2).integer(0);
    // Would fail to load as text or binary; the __end before it stops the reading.
    w.bytes += "garbage that is never read";

    Part part = load_directly(w.bytes);
    EXPECT_EQ(part.count, 1);
    EXPECT_EQ(part.name, "bin");
    EXPECT_EQ(part.weight, 0.5);
    EXPECT_TRUE(part.on);
    // The switches do not split the load: finish runs once for the whole file.
    EXPECT_EQ(part.finished, 1);
}

} // namespace
} // namespace Qor::DataFile
