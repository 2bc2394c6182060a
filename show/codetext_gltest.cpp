/*
 * Reads the code text's mesh back as plain vertices and compares them with layouts worked out by
 * hand. The tiny font gives each glyph its code as the first texture coordinate, so a cell's
 * letter can be read from its first vertex. The tests cover layout and centring, the empty text
 * left by a failed call, the two ways of changing a glyph in place and the highlight uniform.
 * Copies taken before and after a change show what it left alone.
 */
#include "show/codetext.h"

#include "gl/programdata.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "show/testitems.h"
#include "stringcodec/invalid_character.h"
#include "stringcodec/invalid_sequence.h"
#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Qor::Show {
namespace {

// One vertex of the code text.
struct Vertex {
    // The fields must follow the order of vertex_format() in codetext.cpp, as the vertices are
    // copied over them as bytes.
    float u, v;
    float line;
    // The glyph's centre from the first glyph's.
    float dx, dy;
    float x, y, z;
};

std::vector<Vertex> vertices(const CodeText &text)
{
    const GL::VertexArray &array = text.get_mesh().get_vertices();
    // Notices a format whose vertex size no longer matches the struct; the copy below relies on
    // the two being equal.
    EXPECT_EQ(array.get_stride() * sizeof(float), sizeof(Vertex));
    std::vector<Vertex> result(array.size());
    // An empty vector may have a null data(), which memcpy must not be given even for no bytes.
    if (!result.empty())
        std::memcpy(result.data(), array.get_data().data(), result.size() * sizeof(Vertex));
    return result;
}

// The first texture coordinate of the cell: the code of its glyph in the tiny font.
float glyph_of(const CodeText &text, unsigned cell)
{
    // at() throws for a cell the text lacks instead of reading past the end.
    return vertices(text).at(4 * cell).u;
}

std::array<float, 2> origin_of(CodeText &text)
{
    const auto &origin = dynamic_cast<const GL::UniformVector<float, 2> &>(
        text.get_object().get_shader_data().get_uniform("origin"));
    return {origin.get_value()[0], origin.get_value()[1]};
}

class CodeTextTest : public testing::Test {
protected:
    Testing::CodeTextItems items;
};

TEST_F(CodeTextTest, LaysOutTaggedLinesCentredOnTheOrigin)
{
    // A glyph's quad: its bottom left corner, in units of the scale.
    struct Cell {
        unsigned code;
        float x, y;
        unsigned line;
    };
    struct Case {
        const char *text;
        float scale;
        std::vector<Cell> cells;
    };
    const std::vector<Cell> two_lines = {{'a', -1, 0, 0}, {'b', 0, 0, 0}, {'c', -1, -1, 0}};
    // "ab" at scale 2 shows how the height works: the matrix ends at y = -4, so the height is 3
    // and the glyphs move up by 1.5. Their lower edge goes from -2 to -0.5, which is -0.25 in
    // units of the scale.
    const Case cases[] = {
        {"ab\nc", 1, two_lines},
        // A final line break adds no line.
        {"ab\nc\n", 1, two_lines},
        {"a`3`b\n`12`c", 1, {{'a', -1, 0, 0}, {'b', 0, 0, 3}, {'c', -1, -1, 12}}},
        // No glyph, no cell, no advance.
        {"a#b", 1, {{'a', -1, -0.5f, 0}, {'b', 0, -0.5f, 0}}},
        {"\xC3\xA9\n\xE4\xB8\x80z", 1, {{0xE9, -1, 0, 0}, {0x4E00, -1, -1, 0}, {'z', 0, -1, 0}}},
        // The height counts one line of unit height more than the scale's.
        {"ab", 2, {{'a', -1, -0.25f, 0}, {'b', 0, -0.25f, 0}}},
        {"", 1, {}},
    };
    // One text for all cases, so each layout must fully replace the one before; the last case must
    // empty it and return the origin to zero.
    CodeText text(items);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        text.set_text(c.text, c.scale);
        const std::vector<Vertex> layout = vertices(text);
        ASSERT_EQ(text.get_n_cells(), c.cells.size());
        ASSERT_EQ(layout.size(), 4 * c.cells.size());
        const float s = c.scale;
        for (unsigned i = 0; i < c.cells.size(); ++i) {
            const Cell &cell = c.cells[i];
            // Left top, left bottom, right top, right bottom.
            const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (unsigned k = 0; k < 4; ++k) {
                const Vertex &v = layout[4 * i + k];
                EXPECT_FLOAT_EQ(v.x, s * (cell.x + corners[k][0])) << i << "/" << k;
                EXPECT_FLOAT_EQ(v.y, s * (cell.y + corners[k][1])) << i << "/" << k;
                EXPECT_EQ(v.z, 0) << i;
                EXPECT_EQ(v.line, static_cast<float>(cell.line)) << i;
                // The offsets are between glyph centres, but the cells are equally large, so their
                // corners are the same distance apart.
                EXPECT_FLOAT_EQ(v.dx, s * (cell.x - c.cells[0].x)) << i;
                EXPECT_FLOAT_EQ(v.dy, s * (cell.y - c.cells[0].y)) << i;
            }
            EXPECT_EQ(layout[4 * i].u, static_cast<float>(cell.code)) << i;
        }
        const std::array<float, 2> origin = origin_of(text);
        if (c.cells.empty()) {
            EXPECT_EQ(origin, (std::array<float, 2>{0, 0}));
        } else {
            // From the bottom left corner to the centre is half a cell: "ab" at scale 2 gives (-1,
            // 0.5).
            EXPECT_FLOAT_EQ(origin[0], s * (c.cells[0].x + 0.5f));
            EXPECT_FLOAT_EQ(origin[1], s * (c.cells[0].y + 0.5f));
        }
    }
}

TEST_F(CodeTextTest, BadTagsAndBadUtf8LeaveNoText)
{
    CodeText text(items);
    // Cells to lose: without them a count of 0 would not show that the failed call cleared the
    // mesh.
    text.set_text("abc", 1);
    // The run before the tag is already built when the tag fails, so the mesh has to be cleared a
    // second time.
    EXPECT_THROW(text.set_text("a`x`b", 1), lexical_error);
    EXPECT_EQ(text.get_n_cells(), 0u);
    // A tag not closed on its line would take the next line's tag for its end.
    for (const char *unterminated : {"a`1\n`2`b", "a`1"}) {
        text.set_text("abc", 1);
        EXPECT_THROW(text.set_text(unterminated, 1), lexical_error) << unterminated;
        EXPECT_EQ(text.get_n_cells(), 0u) << unterminated;
    }
    text.set_text("abc", 1);
    EXPECT_THROW(text.set_text("a\xFF", 1), StringCodec::invalid_sequence);
    EXPECT_EQ(text.get_n_cells(), 0u);
}

TEST_F(CodeTextTest, GlyphCodesPickCellsOfTheFontGrid)
{
    CodeText text(items);
    text.set_text("abc", 1);
    const std::vector<Vertex> before = vertices(text);
    struct Case {
        unsigned code;
        float left, top;
    };
    // Code 255 is column 31 of row 7: left is 31/32 and top is 1 - 7/8.
    const Case cases[] = {{0, 0, 1}, {1, 0.03125f, 1}, {33, 0.03125f, 0.875f},
                          {255, 0.96875f, 0.125f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The middle cell, so that a write too far either way shows in a neighbour.
        text.set_glyph(1, c.code);
        const std::vector<Vertex> after = vertices(text);
        const float right = c.left + 0.028125f;
        const float bottom = c.top - 0.12121212f;
        const float expected[4][2] = {{c.left, c.top}, {c.left, bottom}, {right, c.top},
                                      {right, bottom}};
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(after[4 + k].u, expected[k][0]) << k;
            EXPECT_FLOAT_EQ(after[4 + k].v, expected[k][1]) << k;
            EXPECT_EQ(after[4 + k].x, before[4 + k].x);
            EXPECT_EQ(after[4 + k].y, before[4 + k].y);
        }
        EXPECT_EQ(glyph_of(text, 0), 'a');
        EXPECT_EQ(glyph_of(text, 2), 'c');
    }
    const std::vector<Vertex> set = vertices(text);
    // Cell 3 is the first beyond the three glyphs.
    text.set_glyph(3, 7);
    EXPECT_EQ(std::memcmp(vertices(text).data(), set.data(), set.size() * sizeof(Vertex)), 0);
}

TEST_F(CodeTextTest, ReplacedGlyphsComeFromTheFont)
{
    CodeText text(items);
    text.set_text("abc", 1);
    const std::vector<Vertex> before = vertices(text);
    text.replace_glyph(1, 'z');
    EXPECT_EQ(glyph_of(text, 1), 'z');
    text.replace_glyph(2, 0x4E00);
    EXPECT_EQ(glyph_of(text, 2), 0x4E00);
    const std::vector<Vertex> after = vertices(text);
    for (unsigned i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }

    // Without a glyph, or beyond the text, nothing changes.
    text.replace_glyph(0, '#');
    // The font has a z, so only the check of the cell keeps this from writing.
    text.replace_glyph(3, 'z');
    EXPECT_EQ(std::memcmp(vertices(text).data(), after.data(), after.size() * sizeof(Vertex)), 0);
    // 0xD800 is a surrogate, which UTF-8 cannot encode. The cell exists, so the call gets as far
    // as the encoder.
    EXPECT_THROW(text.replace_glyph(0, 0xD800), StringCodec::invalid_character);
}

TEST_F(CodeTextTest, HighlightSetsTheLineForTheShaders)
{
    CodeText text(items);
    // Needs no text: the uniform belongs to the animated object, not to the mesh.
    text.highlight(12);
    EXPECT_EQ(dynamic_cast<const GL::UniformScalar<float> &>(
                  text.get_object().get_shader_data().get_uniform("highlight"))
                  .get_value(),
              12.0f);
}

} // namespace
} // namespace Qor::Show
