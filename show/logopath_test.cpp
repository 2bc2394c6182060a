#include "show/logopath.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

using LinAl::Vector2;
using Points = std::vector<std::pair<float, float>>;

Points outline_of(const LogoPath &path)
{
    Points points;
    for (const LogoPath::Vertex &v : path.get_outline())
        points.emplace_back(v.x, v.y);
    return points;
}

std::vector<float> lengths_of(const LogoPath &path)
{
    std::vector<float> lengths;
    for (const LogoPath::Segment &segment : path.get_segments())
        lengths.push_back(segment.length);
    return lengths;
}

std::vector<unsigned> lines_of(const LogoPath &path)
{
    std::vector<unsigned> lines;
    for (const LogoPath::Segment &segment : path.get_segments())
        lines.push_back(segment.line);
    return lines;
}

void expect_lengths(const LogoPath &path, const std::vector<float> &expected)
{
    const std::vector<float> lengths = lengths_of(path);
    ASSERT_EQ(lengths.size(), expected.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_NEAR(lengths[i], expected[i], 0.01f) << "segment " << i;
}

TEST(LogoPath, ReadsLinesAndClosesToTheFirstPoint)
{
    const LogoPath path("M 10,20 h 30 v 40 z");
    EXPECT_EQ(outline_of(path), (Points{{10, 340}, {40, 340}, {40, 300}, {10, 340}}));
    // The closing point draws but is no point of the fill.
    EXPECT_EQ(path.get_points().size(), 3u);
    // The first segment runs from the origin.
    expect_lengths(path, {22.36f, 30, 40, 50});
    EXPECT_EQ(lines_of(path), (std::vector<unsigned>{0, 0, 0, 0}));
    EXPECT_TRUE(path.get_controls().empty());
}

TEST(LogoPath, ReadsTheCommandsTheirWay)
{
    struct Case {
        const char *data;
        Points outline;
        std::vector<float> lengths;
    };
    const Case cases[] = {
        // Repeated numbers draw on; absolute and relative forms.
        {"M 0,0 10,0 10,10 ", {{0, 360}, {10, 360}, {10, 350}}, {0, 10, 10}},
        {"m 5,5 10,0 ", {{5, 355}, {15, 355}}, {7.07f, 10}},
        {"M 5,5 H 20 V 30 ", {{5, 355}, {20, 355}, {20, 330}}, {7.07f, 15, 25}},
        {"M 5,5 h 20 -5 ", {{5, 355}, {25, 355}, {20, 355}}, {7.07f, 20, 5}},
        // Commas, tabs and line feeds separate alike; other commands' numbers are skipped.
        {"M\t1,1\n2,2\r\n", {{1, 359}, {2, 358}}, {1.41f, 1.41f}},
        {"M 0,0 L 50,50 Q 1,2 3,4 A 9 H 10 ", {{0, 360}, {10, 360}}, {0, 10}},
        // Numbers as SVG writes them; a command may follow another at once.
        {"M 1e1,2E1 .5,5. +1,-1e-0 2.5e+1,0 ",
         {{10, 340}, {0.5f, 355}, {1, 361}, {25, 360}},
         {22.36f, 17.76f, 6.02f, 24.02f}},
        {"M 0,0 Lz ", {{0, 360}, {0, 360}}, {0, 0}},
        // "z" closes to the first point of the whole path, not of its last "M".
        {"M 0,0 10,0 M 20,20 z", {{0, 360}, {10, 360}, {20, 340}, {0, 360}}, {0, 10, 22.36f, 28.28f}},
        {"", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const LogoPath path(c.data);
        EXPECT_EQ(outline_of(path), c.outline);
        expect_lengths(path, c.lengths);
    }
}

TEST(LogoPath, SamplesCurvesAndKeepsTheirControlPolygons)
{
    // The relative controls count from the curve's start, not from the previous control.
    const LogoPath relative("M 10,10 c 10,0 20,0 30,0 ");
    const LogoPath absolute("M 10,10 C 20,10 30,10 40,10 ");
    for (const LogoPath *path : {&relative, &absolute}) {
        const Points outline = outline_of(*path);
        ASSERT_EQ(outline.size(), 17u);
        EXPECT_FLOAT_EQ(outline[8].first, 25);
        EXPECT_NEAR(outline.back().first, 40, 1e-4f);
        EXPECT_NEAR(outline.back().second, 350, 1e-4f);
        ASSERT_EQ(path->get_controls().size(), 1u);
        Points controls;
        for (const LogoPath::Vertex &v : path->get_controls()[0])
            controls.emplace_back(v.x, v.y);
        EXPECT_EQ(controls, (Points{{10, 350}, {20, 350}, {30, 350}, {40, 350}}));
        expect_lengths(*path, {14.14f, 30});
        EXPECT_EQ(path->get_points().size(), 17u);
    }

    // A bent curve is longer than its chord and shorter than its control polygon; a second
    // curve starts where the first ends.
    const LogoPath bent("M 0,0 C 0,100 100,100 100,0 c 0,10 0,10 0,20 ");
    const std::vector<float> lengths = lengths_of(bent);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_GT(lengths[1], 170);
    EXPECT_LT(lengths[1], 300);
    EXPECT_NEAR(lengths[2], 20, 0.01f);
    EXPECT_EQ(bent.get_controls().size(), 2u);
    EXPECT_NEAR(outline_of(bent).back().first, 100, 1e-4f);
    EXPECT_NEAR(outline_of(bent).back().second, 340, 1e-4f);
}

TEST(LogoPath, TagsVerticesAndSegmentsWithTheirListingLines)
{
    const LogoPath path("`-1`M 0,0 `3`h 10 `12`c 0,0 0,0 10,0 ");
    EXPECT_EQ(lines_of(path), (std::vector<unsigned>{3, 12}));
    expect_lengths(path, {10, 10});
    std::vector<float> vertex_lines;
    for (const LogoPath::Vertex &v : path.get_outline())
        vertex_lines.push_back(v.line);
    ASSERT_EQ(vertex_lines.size(), 18u);
    EXPECT_EQ(vertex_lines[0], -1);
    EXPECT_EQ(vertex_lines[1], 3);
    EXPECT_EQ(vertex_lines[17], 12);
    // The control polygon starts at the curve's start, on the curve's line.
    EXPECT_EQ(path.get_controls().at(0).front().line, 12);
}

// The error quotes the text at fault and gives where it begins in the data, or where the empty
// text ends.
TEST(LogoPath, RefusesWhatTheDialectDoesNotRead)
{
    const std::string no_number = "' is neither a number nor a path command";
    const struct {
        const char *data;
        std::size_t offset;
        std::string message;
    } cases[] = {
        {"M 1.2.3 ", 2, "conversion of '1.2.3' to floating-point"},
        {"M ,5 ", 2, "conversion of '' to floating-point"},
        {"M 1,- ", 4, "conversion of '-' to floating-point"},
        {"M 0x10,0 ", 2, "conversion of '0x10' to floating-point"},
        {"M 1e,0 ", 2, "conversion of '1e' to floating-point"},
        {"M 1,2e+ ", 4, "conversion of '2e+' to floating-point"},
        {"M . ", 2, "conversion of '.' to floating-point"},
        {"M -inf,0 ", 2, "conversion of '-inf' to floating-point"},
        // Neither infinity nor NaN is a number, wherever it stands.
        {"C 239.7,inf ", 8, "'inf" + no_number},
        {"C 239.7,inf,", 8, "'inf" + no_number},
        {"C nan,1 ", 2, "'nan" + no_number},
        {"M 1,1 K 5 ", 6, "'K" + no_number},
        {"M 1,1 w5 ", 6, "'w5" + no_number},
        {"$C 1,1 ", 0, "'$C" + no_number},
        {"M 1,1 \xc3\xa4 ", 6, "'\xc3\xa4" + no_number},
        {"M 1,1 \x01\x02 ", 6, "'\\001\\002" + no_number},
        // The dialect reads no number that a command, a marker or the end follows directly.
        {"M 0,0 10,0", 9, "number '0' not followed by white space"},
        {"M 0,0 10,0V 7 ", 9, "number '0' not followed by white space"},
        {"h 10`3`", 2, "number '10' not followed by white space"},
        {"M 10, V 5 ", 2, "'10,' is no pair of numbers"},
        {"M 10,", 2, "'10,' is no pair of numbers"},
        {"M 10, 20,30 ", 2, "'10,20,' is no pair of numbers"},
        {"`x`", 1, "conversion of 'x' to integer (base-10)"},
        {"`1 `", 1, "conversion of '1 ' to integer (base-10)"},
        {"`3.5`", 1, "conversion of '3.5' to integer (base-10)"},
        // Control characters are quoted escaped, in a marker and in a number.
        {"`1\r`", 1, "conversion of '1\\r' to integer (base-10)"},
        {"M 0,0 `\x1b[2J`", 7, "conversion of '\\033[2J' to integer (base-10)"},
        {"M 1\x1b[2J,0 ", 2, "conversion of '1\\033[2J' to floating-point"},
        {"M 1,2 `3", 6, "unterminated line marker"},
        {"`3\n`4`M 1,2 ", 0, "unterminated line marker"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        try {
            LogoPath path(c.data);
            ADD_FAILURE() << "taken";
        } catch (const LogoPath::bad_path &e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.get_offset(), c.offset);
        }
    }
}

// Infinite points would leave the outline and drop the fill. The error quotes the number, or
// the pair that moved the point, and gives where it begins.
TEST(LogoPath, RefusesNumbersAndPointsBeyondTheRangeOfFloat)
{
    const std::string big = "3" + std::string(38, '0');
    const std::string beyond = "1" + std::string(39, '0');
    struct Case {
        std::string data;
        // The text at fault, its last occurrence in the data; empty for none.
        std::string fault;
        bool point = false;
    };
    const Case cases[] = {
        {"M 0," + big + " -" + big + ",0 ", ""},
        {"M 0,3.4028235e38 ", ""},
        {"M " + beyond + ",0 ", beyond},
        {"M 0,-" + beyond + " ", "-" + beyond},
        {"M 0,0 L 1," + beyond + " ", beyond},
        // An exponent belongs to its number.
        {"C 1e39,180.5 ", "1e39"},
        {"C 1,-1e39 ", "-1e39"},
        {"M 3.4028236e38,0 ", "3.4028236e38"},
        // As far beyond as 5e38, though its first significant digit follows the point.
        {"M .5" + std::string(39, '0') + "e39,1 ", ".5" + std::string(39, '0') + "e39"},
        {"M 0,1e99999999999 ", "1e99999999999"},
        {"M " + big + ",0 m " + big + ",5 ", big + ",5", true},
        {"M 0," + big + " h 1 v " + big + " ", big, true},
        {"M 1," + big + " c 1,0 1," + big + " 0,1 ", "1," + big, true},
        // Finite controls whose curve is not.
        {"M -" + big + ",0 C " + big + ",0 -" + big + ",0 " + big + ",0 ", big + ",0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        try {
            LogoPath path(c.data);
            EXPECT_EQ(c.fault, "");
        } catch (const LogoPath::bad_path &e) {
            EXPECT_EQ(e.what(), "conversion of '" + c.fault + "' to " +
                                    (c.point ? "a point beyond the range of float"
                                             : "32-bit floating-point"));
            EXPECT_EQ(e.get_offset(), c.data.rfind(c.fault));
        }
    }
}

// Below float's range a number is a denormal, or zero, as in the data files.
TEST(LogoPath, ReadsNumbersBelowTheRangeOfFloat)
{
    const LogoPath path("M 1e-45,1e-46 3.4028235e38,-3.4028235e38 0e99999999999,-1e-99999999999 ");
    ASSERT_EQ(path.get_points().size(), 3u);
    EXPECT_EQ(path.get_points()[0].x(), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(path.get_points()[0].y(), 0);
    EXPECT_EQ(path.get_points()[1].x(), std::numeric_limits<float>::max());
    EXPECT_EQ(path.get_points()[1].y(), -std::numeric_limits<float>::max());
    // An exponent beyond an int, on a zero or a vanishing number.
    EXPECT_EQ(path.get_points()[2].x(), 0);
    EXPECT_EQ(path.get_points()[2].y(), 0);
}

TEST(LogoPath, ExtractsTheFirstPathsData)
{
    const struct {
        const char *document;
        const char *data;
    } cases[] = {
        {"<svg>\n<path d=\"M 1,2 \" x=\"3\"/>\n<path d=\"M 5,5 \"/>", "M 1,2 "},
        {"<path d=\"M 1,2 `4`h 3 ", "M 1,2 `4`h 3 "},
        {"<path  d=\"M 1,2 \"/>", ""},
        {"<text x=\"1\" y=\"2\">hi</text>", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogoPath::extract(c.document), c.data) << c.document;
}

// A polygon as the path data of its corners.
std::string polygon(const Points &corners)
{
    std::string data = "M ";
    for (const auto &[x, y] : corners)
        data += std::to_string(x) + "," + std::to_string(y) + " ";
    return data;
}

float signed_area(const Vector2 &a, const Vector2 &b, const Vector2 &c)
{
    const Vector2 ab = b - a, ac = c - a;
    return 0.5f * (ac.x() * ab.y() - ac.y() * ab.x());
}

TEST(LogoPath, CutsPolygonsIntoTrianglesCoveringThemOnce)
{
    // Counter-clockwise as seen in the document (y down).
    struct Case {
        const char *name;
        Points corners;
        float area;
        unsigned triangles;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100, 2},
        {"hexagon", {{10, 0}, {0, 10}, {10, 20}, {20, 20}, {30, 10}, {20, 0}}, 400, 4},
        {"L", {{0, 0}, {0, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 0}}, 300, 4},
        {"arrow", {{0, 0}, {10, 30}, {20, 0}, {10, 10}}, 200, 2},
        {"comb",
         {{0, 0}, {0, 20}, {50, 20}, {50, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 0}, {20, 0},
          {20, 10}, {10, 10}, {10, 0}},
         800, 10},
        {"duplicates",
         {{0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 0}, {0, 0}},
         100, 2},
        {"one point", {{5, 5}, {5, 5}, {5, 5}}, 0, 0},
        {"segment", {{0, 0}, {5, 5}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LogoPath path(polygon(c.corners));
        const std::vector<Vector2> &points = path.get_points();
        const std::vector<unsigned> indices = path.triangulate();
        ASSERT_EQ(indices.size(), 3 * c.triangles);
        float area = 0;
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            ASSERT_LT(std::max({indices[i], indices[i + 1], indices[i + 2]}), points.size());
            const float triangle =
                signed_area(points[indices[i]], points[indices[i + 1]], points[indices[i + 2]]);
            EXPECT_GT(triangle, 0) << "triangle " << i / 3;
            area += triangle;
        }
        EXPECT_FLOAT_EQ(area, c.area);
    }

    // A square so large that the products of its sides overflow float.
    const LogoPath far(polygon({{0, 0}, {1e30f, 3e30f}, {4e30f, 2e30f}, {3e30f, -1e30f}}));
    EXPECT_EQ(far.triangulate().size(), 6u);
}

} // namespace
} // namespace Qor::Show
