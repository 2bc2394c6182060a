// The glyph sheet of the show's font in data/: code c's glyph in the cell of c on a fixed grid
// (the font's glyphs are checked against the grid with the font loader in gl/render).

#include "graphics/image.h"

#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

const std::string data_dir = QOR_SOURCE_DIR "/data/";

// The rectangle of code c's cell: the top left 0.9 x 32/33 of a 32 x 8 grid, code 0 at the top.
std::array<float, 4> cell_of(unsigned c)
{
    const float x1 = float(c % 32) * 0.03125f;
    const float y2 = 1 - float(c / 32) * 0.125f;
    return {x1, y2 - 0.12121212f, x1 + 0.028125f, y2};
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

    // The full block (code 219) fills its cell, and only an upright sheet puts it there.
    EXPECT_EQ(sheet.inked_in(cell_of(219)), 9u * 32u);
    EXPECT_EQ(sheet.inked_in(cell_of(' ')), 0u);
    // The upper half block (223): ink in the cell's top half only.
    const auto upper = cell_of(223);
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
