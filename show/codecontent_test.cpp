/*
 * Checks how a content reads its listing, which errors it reports and where, and how it walks
 * through the lines. The loading tests put a listing into a fresh item collection or a pack and
 * construct a TestContent, whose constructor does the reading and checking. The walk tests use a
 * listing without text, since advance and step_duration depend on the walk's values alone.
 */
#include "show/codecontent.h"

#include "core/key_error.h"
#include "datafile/data_error.h"
#include "datafile/packsource.h"
#include "datafile/testpack.h"
#include "demoscene/testdatadir.h"
#include "io/memory.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Qor::Show {
namespace {

using Testing::TestContent;
using Walk = CodeContent::Walk;
using Steps = std::vector<std::pair<unsigned, unsigned>>;

// The three listings cover a read that yields nothing, one that fits a single chunk, and one of at
// least 40000 bytes, which the 16384-byte buffer can only take in three or more reads. A chunk
// lost, repeated or cut short would show in the comparison.
TEST(CodeContent, ReadsItsListingWhole)
{
    std::string long_listing;
    for (int i = 0; long_listing.size() < 40000; ++i)
        long_listing += "`" + std::to_string(i) + "`line " + std::to_string(i) + "\n";
    for (const std::string &listing : {std::string(), std::string("`0`print\n"), long_listing}) {
        Testing::Items items;
        items.add_text("test.code", listing);
        TestContent content(items, "test.code", Walk(), 0.5f);
        EXPECT_EQ(content.get_code(), listing);
        EXPECT_EQ(content.get_text_scale(), 0.5f);
    }

    // Without an added source, the error consists of the quoted name alone.
    Testing::Items items;
    try {
        TestContent content(items, "missing.code");
        ADD_FAILURE() << "no error";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"missing.code\"");
    }
}

// Read from a pack, a listing's errors and its absence name the pack, as an item's do.
TEST(CodeContent, NamesThePackOfItsListing)
{
    // The tag in the second line opens at column 1 and is never closed, hence 2:1 in the message
    // below.
    const std::string pack = DataFile::Test::make_pack({{"test.code", "`0`a\n`1 b\n"}});
    // The pack, its reader and the source are declared before the items and are therefore
    // destroyed after them.
    IO::Memory io(pack.data(), pack.data() + pack.size());
    DataFile::PackSource source;
    source.add_pack_io(io, "show.qdp");
    Testing::Items items;
    items.add_source(source);
    try {
        TestContent content(items, "test.code");
        ADD_FAILURE() << "taken";
    } catch (const DataFile::data_error &e) {
        EXPECT_STREQ(e.what(), "show.qdp/test.code:2:1: Qor::lexical_error (unterminated line "
                               "marker)");
    }
    // The failed load above leaves the collection usable: the same items now serve the lookup of a
    // missing name.
    try {
        TestContent content(items, "missing.code");
        ADD_FAILURE() << "no error";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "\"missing.code\" not in show.qdp");
    }
}

// What the code text would refuse minutes into the show is refused when the listing is read: a
// tag at its line and column (in characters), where its text begins, invalid UTF-8 at its line.
TEST(CodeContent, RefusesBadTextAndTagsAtTheirPlace)
{
    // where is the position as it appears after "test.code:", either line:column or, for invalid
    // UTF-8, the line alone.
    struct Case {
        std::string listing;
        std::string where;
        std::string error;
    };
    using DemoScene::Test::damaged_data_file;
    // Yields the damaged text and its expected "line:column". The line comes from the helper; the
    // column has to be given by hand and must match the place of the replacement.
    const auto damaged = [](const std::string &name, const std::string &from, const std::string &to,
                            unsigned column) {
        const DemoScene::Test::DamagedFile file = damaged_data_file(name, from, to);
        return std::pair(file.text, std::to_string(file.line) + ":" + std::to_string(column));
    };
    const char *const bad_utf8 =
        "Qor::StringCodec::invalid_sequence (C3 (incomplete UTF-8 character))";
    const char *const unterminated = "Qor::lexical_error (unterminated line marker)";
    // The zero of the tag becomes a letter O. Column 2 is where the tag's text begins, just after
    // the backquote.
    const auto [hello, hello_tag] = damaged("hello.code", "`10`", "`1O`", 2);
    // C3 opens a two-byte sequence, but the r after it is no continuation byte. The bindings are
    // the file's text and the damaged line.
    const auto [fractal, fractal_utf8] = damaged_data_file("fractal.code", "cur", "c\xC3r");
    // In the second case the two-byte character counts as one column: it is column 1, the space 2,
    // the backquote 3 and the tag's text 4; counted in bytes it would be 5. In the last case C3
    // and A9 would form a valid character if they were adjacent, but the tag between them
    // separates them.
    const Case cases[] = {
        {hello, hello_tag, "Qor::lexical_error (conversion of '1O' to integer (base-10))"},
        {"`0`a\n\xc3\xa4 `2x`b\n", "2:4",
         "Qor::lexical_error (conversion of '2x' to integer (base-10))"},
        {"`0`a\n\n``b\n", "3:2", "Qor::lexical_error (conversion of '' to integer)"},
        // A tag not closed on its line is blamed where it opens, not where the next one does.
        {"`0`a\n  `1 b\n`2`c\n", "2:3", unterminated},
        {"`0`a\n`1", "2:1", unterminated},
        {fractal, std::to_string(fractal_utf8), bad_utf8},
        // Split by a tag, a sequence is invalid in both of its runs.
        {"`0`ab\n`1`c\xC3`2`\xA9\n", "2", bad_utf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listing.substr(0, 20));
        Testing::Items items;
        items.add_text("test.code", c.listing);
        try {
            TestContent content(items, "test.code");
            ADD_FAILURE() << "taken: " << c.error;
        } catch (const DataFile::data_error &e) {
            // The whole message is compared, so a change in the wording of the lexer's or
            // decoder's errors also fails here.
            EXPECT_EQ(e.what(), "test.code:" + c.where + ": " + c.error);
        }
    }
}

// The (iteration, line) pairs of the first steps from (0, 0).
Steps walk(const Walk &values, unsigned count)
{
    // The listing's text plays no part in advance, so it is left without lines.
    Testing::Items items;
    items.add_text("test.code", "");
    TestContent content(items, "test.code", values);
    Steps steps;
    unsigned iteration = 0;
    unsigned line = 0;
    while (steps.size() < count) {
        content.advance(iteration, line);
        steps.emplace_back(iteration, line);
    }
    return steps;
}

TEST(CodeContent, WalksThePreambleTheLoopAndTheTail)
{
    const Walk defaults;
    Walk twice;
    twice.preamble_end = 3;
    twice.loop_length = 4;
    twice.iterations = 2;
    Walk once = twice;
    once.iterations = 1;
    Walk never = twice;
    // Expected to give the same steps as one iteration, because the body is entered before the
    // count is looked at.
    never.iterations = 0;
    // Lines 3 and 4 lie between the preamble and the loop; the tail follows the loop at once.
    Walk long_preamble;
    long_preamble.preamble_end = 2;
    long_preamble.loop_start = 5;
    long_preamble.loop_length = 2;
    long_preamble.iterations = 1;
    long_preamble.tail_start = 7;

    struct Case {
        const char *name;
        Walk values;
        Steps expected;
    };
    const Case cases[] = {
        {"defaults", defaults, {{0, 10}, {0, 11}, {1, 10}, {1, 11}, {2, 10}}},
        {"twice",
         twice,
         {{0, 1}, {0, 2}, {0, 3}, {0, 10}, {0, 11}, {0, 12}, {0, 13}, {1, 10}, {1, 11}, {1, 12},
          {1, 13}, {1, 20}, {1, 21}}},
        {"once", once, {{0, 1}, {0, 2}, {0, 3}, {0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 20}}},
        {"never", never, {{0, 1}, {0, 2}, {0, 3}, {0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 20}}},
        {"tail right after the loop",
         long_preamble,
         {{0, 1}, {0, 2}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The number of steps taken is the length of the expected list, so a case is extended by
        // adding pairs.
        EXPECT_EQ(walk(c.values, static_cast<unsigned>(c.expected.size())), c.expected);
    }
}

TEST(CodeContent, StepsGetShorterByTheSpeedupPerIteration)
{
    Testing::Items items;
    items.add_text("test.code", "");
    Walk values;
    values.base_duration = 3.0f;
    values.speedup = 1.1f;
    const TestContent content(items, "test.code", values);
    // The power is 1 at iteration 0, so the base duration comes back exactly, whatever the line.
    EXPECT_EQ(content.step_duration(0, 5), 3.0f);
    // 1.1 to the power of 10 is 2.5937424601. The comparison allows for rounding because 1.1f is
    // not exactly 1.1.
    EXPECT_FLOAT_EQ(content.step_duration(10, 0), 3.0f / 2.5937424601f);

    // A zero base stays zero at every iteration. A new content is made because the first one holds
    // its own walk.
    values.base_duration = 0;
    EXPECT_EQ(TestContent(items, "test.code", values).step_duration(7, 0), 0.0f);
}

} // namespace
} // namespace Qor::Show
