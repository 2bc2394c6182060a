#include "show/greetscontent.h"

#include "datafile/data_error.h"
#include "demoscene/testdatadir.h"
#include "gl/uniformvector.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;

using Testing::black;
using Testing::white;
using Testing::green;
const Rgb dim{0, 0, 128};

// Two greetings and a logo: a 100 pixel square from (100, 100) in the document, its top side a
// curve bulging up to y 62.5, drawn counter-clockwise as seen (down, right, up, the curve back).
const char *const document =
    "<svg>\n"
    "<text x=\"100\" y=\"50\">hi</text>\n"
    "\n"
    "  <text x=\"10\" y=\"100\">Yo</text>\n"
    "<path d=\"`20`M 100,100 `22`v 100 `23`h 100 `24`v -100\n"
    "         `30`c 0,-50 -100,-50 -100,0 `31`z\"/>\n"
    "</svg>\n";

class GreetsContentTest : public testing::Test {
protected:
    std::vector<float> range(const GL::ProgramData &data)
    {
        const float *v = dynamic_cast<const GL::UniformVector<float, 2> &>(data.get_uniform("range"))
                             .get_value();
        return std::vector<float>(v, v + 2);
    }

    Testing::ContentItems items{document};
    Testing::ContentScreen screen{items};
    GreetsContent greets{items};
};

TEST_F(GreetsContentTest, ReadsTheTextsAndTheSegmentsOfTheLogo)
{
    EXPECT_EQ(greets.get_text_meshes().size(), 2u);
    const std::vector<LogoPath::Segment> &segments = greets.get_segments();
    std::vector<unsigned> lines;
    for (const LogoPath::Segment &segment : segments)
        lines.push_back(segment.line);
    EXPECT_EQ(lines, (std::vector<unsigned>{20, 22, 23, 24, 30, 31}));
    EXPECT_NEAR(segments[0].length, 141.42f, 0.01f);
    EXPECT_NEAR(segments[4].length, 139.23f, 0.01f);
    EXPECT_NEAR(segments[5].length, 0, 1e-3f);
}

TEST_F(GreetsContentTest, PacesTheLoopLinesByTheSegmentsAhead)
{
    const struct {
        unsigned line;
        float beats;
    } cases[] = {
        // The next segment's length at 100 pixels a beat, over the lines up to its own.
        {20, 0.5f}, {21, 0.5f}, {22, 1}, {23, 1}, {25, 0.232048f}, {29, 0.232048f}, {30, 0},
        // Beyond the last segment, and outside the loop, the base duration.
        {31, 2}, {19, 2}, {9, 2}, {99, 2}, {120, 2},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(greets.step_duration(0, c.line), c.beats, 1e-5f) << c.line;
}

TEST_F(GreetsContentTest, DrawsGreetingsThenTheOutlineSegmentBySegmentThenTheFill)
{
    screen.frame(greets, {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    // "hi" at (100, 310) and "Yo" at (10, 260), 32 pixels per glyph, over the dimmed picture.
    EXPECT_EQ(Testing::pixel(screen.content(), 5, 5), dim);
    EXPECT_EQ(Testing::pixel(screen.content(), 102, 312), white);
    EXPECT_EQ(Testing::pixel(screen.content(), 162, 340), white);
    EXPECT_EQ(Testing::pixel(screen.content(), 166, 320), dim);
    EXPECT_EQ(Testing::pixel(screen.content(), 12, 262), white);
    EXPECT_EQ(Testing::pixel(screen.content(), 12, 258), dim);

    // Line 20 draws the move to the start, no visible line; 22 the left side.
    screen.frame(greets, {{0, 20}, {0, 21}, {0, 22}});
    EXPECT_EQ(greets.get_next_segment(), 2u);
    EXPECT_EQ(range(greets.get_outline_data()), (std::vector<float>{19.99f, 22}));
    EXPECT_TRUE(Testing::near(screen.content(), 100, 210, white));
    EXPECT_FALSE(Testing::near(screen.content(), 150, 160, white));
    screen.frame(greets, {{0, 23}});
    EXPECT_TRUE(Testing::near(screen.content(), 150, 160, white));
    EXPECT_FALSE(Testing::near(screen.content(), 200, 210, white));
    EXPECT_EQ(Testing::pixel(screen.content(), 150, 210), dim);

    // The fill covers the square and the curve's bulge.
    screen.frame(greets, {{0, 24}, {0, 30}, {0, 31}, {0, 99}, {0, 100}});
    EXPECT_EQ(greets.get_next_segment(), 6u);
    EXPECT_EQ(Testing::pixel(screen.content(), 150, 210), white);
    EXPECT_EQ(Testing::pixel(screen.content(), 150, 290), white);
    EXPECT_EQ(Testing::pixel(screen.content(), 150, 305), dim);
    EXPECT_EQ(Testing::pixel(screen.content(), 250, 210), dim);
}

TEST_F(GreetsContentTest, ShowsTheControlPolygonsUpToTheLine)
{
    screen.frame(greets);
    EXPECT_FALSE(greets.are_controls_visible());
    greets.prepare(0, 0, 1);
    EXPECT_FALSE(greets.are_controls_visible());

    // The curve's controls are on line 30: from line 25 on the range ends short of them.
    greets.prepare(0, 25, 1);
    EXPECT_TRUE(greets.are_controls_visible());
    EXPECT_EQ(range(greets.get_controls_data()), (std::vector<float>{23.99f, 25}));
    Testing::fill(screen.overlay(), 1, 1, 1);
    screen.frame(greets);
    EXPECT_EQ(Testing::pixel(screen.overlay(), 150, 310), black);

    greets.prepare(0, 30, 1);
    screen.frame(greets);
    EXPECT_TRUE(Testing::near(screen.overlay(), 150, 310, green));
    EXPECT_TRUE(Testing::near(screen.overlay(), 200, 285, green));
    EXPECT_EQ(Testing::pixel(screen.overlay(), 150, 210), black);
}

// Lines 2 to 9 draw the first eight greetings, one each; a ninth has no line of its own.
TEST(GreetsContent, EachPreambleLineDrawsItsGreetingUpToTheEighth)
{
    std::string listing;
    auto x = [](unsigned greeting) { return 10 + 70 * greeting; };
    for (unsigned greeting = 0; greeting < 9; ++greeting)
        listing += "<text x=\"" + std::to_string(x(greeting)) + "\" y=\"100\">a</text>\n";
    Testing::ContentItems items(listing);
    GreetsContent greets(items);
    ASSERT_EQ(greets.get_text_meshes().size(), 9u);
    Testing::ContentScreen screen(items);
    // Each "a" is a 32 pixel square from (x, 260).
    auto drawn = [&](unsigned greeting) {
        return Testing::pixel(screen.content(), static_cast<int>(x(greeting)) + 16, 276) == white;
    };

    for (unsigned line = 2; line <= 8; ++line) {
        screen.frame(greets, {{0, line}});
        EXPECT_TRUE(drawn(line - 2)) << line;
        EXPECT_FALSE(drawn(line - 1)) << line;
    }
    screen.frame(greets, {{0, 9}});
    EXPECT_TRUE(drawn(7));
    screen.frame(greets, {{0, 10}});
    EXPECT_FALSE(drawn(8));
}

TEST(GreetsContent, ListingsWithoutALogoOrWithBadOnes)
{
    {
        Testing::ContentItems items("<text x=\"1\" y=\"2\">a</text>\n");
        GreetsContent greets(items);
        EXPECT_TRUE(greets.get_segments().empty());
        EXPECT_EQ(greets.step_duration(0, 30), 2);
        Testing::ContentScreen screen(items);
        screen.frame(greets, {{0, 20}, {0, 100}});
        EXPECT_EQ(Testing::pixel(screen.content(), 320, 180), black);
    }
    // Segment lines that do not increase leave the lines before them no share of the length.
    for (const char *listing : {"<path d=\"`22`M 0,0 `22`h 10 \"/>", "<path d=\"`30`M 0,0 `22`h 10 \"/>"}) {
        Testing::ContentItems items(listing);
        const GreetsContent greets(items);
        for (unsigned line : {20u, 21u})
            EXPECT_EQ(greets.step_duration(0, line), 2) << listing << " " << line;
    }
    // Errors of the logo's numbers and tags name the listing, the line and the column (in
    // characters) where the text at fault begins.
    const std::string beyond = "1" + std::string(39, '0');
    const std::string big = "3" + std::string(38, '0');
    struct Bad {
        std::string listing;
        std::string error;
    };
    for (const Bad &bad :
         {Bad{"<path d=\"M 1.2.3 \"/>",
              "greets.code:1:12: Qor::lexical_error (conversion of '1.2.3' to floating-point)"},
          Bad{"<path d=\"`a`\"/>",
              "greets.code:1:11: Qor::lexical_error (conversion of 'a' to integer (base-10))"},
          Bad{"<svg>\n<path d=\"`1`M 0,0\n  `2x`h 1 \"/>",
              "greets.code:3:4: Qor::lexical_error (conversion of '2x' to integer (base-10))"},
          Bad{"<svg>\n<path d=\"`1`M 0,0\n  `2 h 1\n  `3`h 1 \"/>",
              "greets.code:3:3: Qor::lexical_error (unterminated line marker)"},
          Bad{"<svg>\n  <path d=\"M 0,0\n  $C 1,1 2,2 3,3 \"/>",
              "greets.code:3:3: Qor::lexical_error ('$C' is neither a number nor a path "
              "command)"},
          Bad{"<svg>\n  <path d=\"M 0,0\n  C 239.7,inf 2,2 3,3 \"/>",
              "greets.code:3:11: Qor::lexical_error ('inf' is neither a number nor a path "
              "command)"},
          Bad{"<path d=\"M " + beyond + ",0 \"/>",
              "greets.code:1:12: Qor::lexical_error (conversion of '" + beyond +
                  "' to 32-bit floating-point)"},
          Bad{"<svg>\n<path d=\"M 0,0\n     L 5," + beyond + " \"/>",
              "greets.code:3:10: Qor::lexical_error (conversion of '" + beyond +
                  "' to 32-bit floating-point)"},
          Bad{"<path d=\"M 0," + big + "\n  h 1 v " + big + " \"/>",
              "greets.code:2:9: Qor::lexical_error (conversion of '" + big +
                  "' to a point beyond the range of float)"},
          Bad{"<path d=\"M " + big + ",0\n  m " + big + ",5 \"/>",
              "greets.code:2:5: Qor::lexical_error (conversion of '" + big +
                  ",5' to a point beyond the range of float)"},
          Bad{"<text x=\"" + beyond + "\" y=\"5\">hi</text>",
              "greets.code:1:10: Qor::lexical_error (conversion of '" + beyond +
                  "' to 32-bit floating-point)"},
          Bad{"<svg>\n\n  \xc3\xa4 <text x=\"5\" y=\"" + beyond + "\">hi</text>",
              "greets.code:3:20: Qor::lexical_error (conversion of '" + beyond +
                  "' to 32-bit floating-point)"}}) {
        Testing::ContentItems items(bad.listing);
        try {
            GreetsContent greets(items);
            ADD_FAILURE() << "taken: " << bad.listing;
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.what(), bad.error);
        }
    }
}

// The show's listing with an exponent: the whole number is quoted at its own column.
TEST(GreetsContent, TheShowsLogoRefusesANumberBeyondFloatAtItsPlace)
{
    const DemoScene::Test::DamagedFile listing =
        DemoScene::Test::damaged_data_file("greets.code", "C 412.5,180.5", "C 1e39,180.5");
    Testing::ContentItems items(listing.text);
    try {
        GreetsContent greets(items);
        ADD_FAILURE() << "taken";
    } catch (const DataFile::data_error &e) {
        EXPECT_EQ(e.what(), "greets.code:" + std::to_string(listing.line) +
                                ":18: Qor::lexical_error (conversion of '1e39' to 32-bit "
                                "floating-point)");
    }
}

} // namespace
} // namespace Qor::Show
