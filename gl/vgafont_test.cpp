// The show's glyph font in data/: the code stage addresses glyphs by code on a fixed grid of
// the sheet, so every glyph's texture rectangle must be exactly its code's cell.

#include "datafile/objectloader.h"
#include "datafile/parser.h"
#include "graphics/image.h"
#include "io/file.h"

#include <array>
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

const std::string data_dir = QOR_SOURCE_DIR "/data/";

struct Glyph {
    std::array<float, 4> texcoords{0, 0, 1, 1};
    float width = 1, height = 1, advance = 1;

    struct Loader : DataFile::ObjectLoader<Glyph> {
        explicit Loader(Glyph &glyph)
            : ObjectLoader(glyph)
        {
            add("texcoords", &Loader::texcoords);
            add("size", &Glyph::width, &Glyph::height);
            add("advance", &Glyph::advance);
            add("offset", nullptr);
        }
        void texcoords(float x1, float y1, float x2, float y2)
        {
            obj->texcoords = {x1, y1, x2, y2};
        }
    };
};

struct GlyphTable {
    std::string texture;
    std::map<unsigned, Glyph> glyphs;

    struct Loader : DataFile::ObjectLoader<GlyphTable> {
        explicit Loader(GlyphTable &table)
            : ObjectLoader(table)
        {
            add("glyph", &Loader::glyph);
            add("texture", &GlyphTable::texture);
            for (const char *metric :
                 {"native_size", "ascent", "descent", "cap_height", "x_height"})
                add(metric, nullptr);
        }
        void glyph(unsigned code)
        {
            Glyph::Loader loader(obj->glyphs[code]);
            load_sub(loader);
        }
    };
};

GlyphTable load_font()
{
    IO::File file(data_dir + "vga.font");
    DataFile::Parser parser(file, "vga.font");
    GlyphTable table;
    GlyphTable::Loader(table).load(parser);
    return table;
}

// The rectangle of code c's cell: the top left 0.9 x 32/33 of a 32 x 8 grid, code 0 at the top.
std::array<float, 4> cell_of(unsigned c)
{
    const float x1 = float(c % 32) * 0.03125f;
    const float y2 = 1 - float(c / 32) * 0.125f;
    return {x1, y2 - 0.12121212f, x1 + 0.028125f, y2};
}

// The code whose cell's top left corner the rectangle starts at.
unsigned code_at(const std::array<float, 4> &texcoords)
{
    return unsigned(std::lround(texcoords[0] * 32)) +
           32 * unsigned(std::lround((1 - texcoords[3]) * 8));
}

TEST(VgaFont, EveryGlyphCoversExactlyItsCodesCell)
{
    const GlyphTable font = load_font();
    EXPECT_EQ(font.texture, "vga.tex2d");
    std::map<unsigned, unsigned> cells;
    for (const auto &[point, glyph] : font.glyphs) {
        SCOPED_TRACE("code point " + std::to_string(point));
        const unsigned code = code_at(glyph.texcoords);
        ASSERT_LT(code, 256u);
        const auto expected = cell_of(code);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_NEAR(glyph.texcoords[i], expected[i], 1e-6) << "coordinate " << i;
        EXPECT_TRUE(cells.emplace(code, point).second) << "cell " << code << " taken twice";
        EXPECT_FLOAT_EQ(glyph.width, 0.5625f);
        EXPECT_FLOAT_EQ(glyph.height, 1.0f);
        EXPECT_FLOAT_EQ(glyph.advance, 0.5625f);
    }
    // Listings are ASCII, and random glyph codes must all land on glyphs.
    for (unsigned c = 32; c < 127; ++c)
        EXPECT_EQ(cells[c], c);
    for (unsigned c = 1; c < 256; ++c)
        EXPECT_TRUE(cells.contains(c)) << "code " << c << " has no glyph";
}

// Whether the sheet's texel at (u, v) is inked; the image's bottom row comes first in memory.
struct Sheet {
    Graphics::Image image;

    bool inked(unsigned x, unsigned y) const
    {
        return image.pixels[std::size_t(y) * image.stride + x * 4 + 3] != 0;
    }
    // Texels inside (or, inside false, just beside) the texture rectangle that are inked.
    unsigned inked_in(const std::array<float, 4> &rect) const
    {
        unsigned count = 0;
        const auto x1 = unsigned(std::lround(rect[0] * image.width));
        const auto x2 = unsigned(std::lround(rect[2] * image.width));
        const auto y1 = unsigned(std::lround(rect[1] * image.height));
        const auto y2 = unsigned(std::lround(rect[3] * image.height));
        for (unsigned y = y1; y < y2; ++y)
            for (unsigned x = x1; x < x2; ++x)
                count += inked(x, y);
        return count;
    }
};

TEST(VgaFont, SheetHoldsTheGlyphsUprightInTheirCells)
{
    Sheet sheet;
    sheet.image.load_file(data_dir + "vga.png");
    ASSERT_EQ(sheet.image.width, 320u);
    ASSERT_EQ(sheet.image.height, 264u);
    ASSERT_EQ(sheet.image.format, Graphics::RGBA);

    const GlyphTable font = load_font();
    // The full block fills its rectangle, and only an upright sheet puts it there.
    EXPECT_EQ(sheet.inked_in(font.glyphs.at(0x2588).texcoords), 9u * 32u);
    EXPECT_EQ(sheet.inked_in(font.glyphs.at(' ').texcoords), 0u);
    // The upper half block: ink in the rectangle's top half only.
    const auto upper = font.glyphs.at(0x2580).texcoords;
    const float middle = (upper[1] + upper[3]) / 2;
    EXPECT_EQ(sheet.inked_in({upper[0], middle, upper[2], upper[3]}), 9u * 16u);
    EXPECT_EQ(sheet.inked_in({upper[0], upper[1], upper[2], middle}), 0u);

    // Nothing outside the rectangles, where a magnified glyph would pick up its neighbours.
    unsigned stray = 0;
    for (unsigned y = 0; y < 264; ++y)
        for (unsigned x = 0; x < 320; ++x)
            stray += (x % 10 == 9 || y % 33 == 0) && sheet.inked(x, y);
    EXPECT_EQ(stray, 0u);
}

} // namespace
} // namespace Qor::GL
