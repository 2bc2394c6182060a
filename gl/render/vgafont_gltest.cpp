// The show's glyph font in data/, loaded the way the show's collection loads it. The code stage
// addresses glyphs by code on a fixed grid of the sheet, so every glyph's texture rectangle must
// be exactly its code's cell.

#include "datafile/collection.h"
#include "datafile/directorysource.h"
#include "datafile/load.h"
#include "fs/path.h"
#include "gl/render/font.h"
#include "gl/testing/texturereadback.h"
#include "gl/texture2d.h"
#include "stringcodec/utf8.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

struct ShowData {
    DataFile::DirectorySource source;
    DataFile::Collection collection;
    Font font;

    ShowData()
    {
        collection.add_type<Texture2D>().keyword("texture2d").suffix(".tex2d");
        source.add_directory(FS::Path(QOR_SOURCE_DIR "/data"), false);
        collection.add_source(source);
        DataFile::load(collection, "vga.font", Font::Loader(font, collection));
    }
};

// The rectangle of code c's cell: the top left 0.9 x 32/33 of a 32 x 8 grid, code 0 at the top.
std::array<float, 4> cell_of(unsigned c)
{
    const float x1 = float(c % 32) * 0.03125f;
    const float y2 = 1 - float(c / 32) * 0.125f;
    return {x1, y2 - 0.12121212f, x1 + 0.028125f, y2};
}

// The code whose cell's top left corner the glyph's rectangle starts at.
unsigned code_at(const Font::Glyph &glyph)
{
    return unsigned(std::lround(glyph.x1 * 32)) + 32 * unsigned(std::lround((1 - glyph.y2) * 8));
}

TEST(VgaFont, EveryGlyphCoversExactlyItsCodesCell)
{
    ShowData data;
    const Font &font = data.font;
    EXPECT_EQ(font.get_ascent(), 1);
    EXPECT_EQ(font.get_descent(), 0);
    EXPECT_EQ(font.get_cap_height(), 0.875f);
    EXPECT_EQ(&font.get_texture(), &data.collection.get<Texture2D>("vga.tex2d"));

    std::map<unsigned, Font::unichar> cells;
    for (const auto &[point, glyph] : font.get_glyphs()) {
        SCOPED_TRACE("code point " + std::to_string(point));
        const unsigned code = code_at(glyph);
        ASSERT_LT(code, 256u);
        const auto expected = cell_of(code);
        const float rect[] = {glyph.x1, glyph.y1, glyph.x2, glyph.y2};
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_NEAR(rect[i], expected[i], 1e-6) << "coordinate " << i;
        EXPECT_TRUE(cells.emplace(code, point).second) << "cell " << code << " taken twice";
        EXPECT_EQ(glyph.w, 0.5625f);
        EXPECT_EQ(glyph.h, 1.0f);
        EXPECT_EQ(glyph.off_x, 0);
        EXPECT_EQ(glyph.off_y, 0);
        EXPECT_EQ(glyph.advance, 0.5625f);
    }
    // Listings are ASCII, and random glyph codes must all land on glyphs.
    for (unsigned c = 32; c < 127; ++c)
        EXPECT_EQ(cells[c], Font::unichar(c));
    for (unsigned c = 1; c < 256; ++c)
        EXPECT_TRUE(cells.contains(c)) << "code " << c << " has no glyph";

    StringCodec::Utf8::Decoder decoder;
    EXPECT_EQ(font.get_string_width("Hello \xe2\x96\x88", decoder), 7 * 0.5625f);
}

// Magnified texel by texel; minified linearly without mipmaps, whose texels would mix cells.
TEST(VgaFont, TextureIsAnUprightSheetMagnifiedTexelByTexel)
{
    ShowData data;
    const Texture2D &texture = data.font.get_texture();
    ASSERT_EQ(texture.get_width(), 320u);
    ASSERT_EQ(texture.get_height(), 264u);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // The full block's rectangle is inked through, with t growing upwards, and the gap beside
    // it is clear.
    const Font::Glyph &block = data.font.get_glyphs().at(0x2588);
    const std::string texels = Testing::texture_bytes(texture, 0, GL_RGBA, 320 * 264 * 4);
    const auto alpha = [&](unsigned x, unsigned y) {
        return std::uint8_t(texels[(y * 320 + x) * 4 + 3]);
    };
    const auto left = unsigned(std::lround(block.x1 * 320));
    const auto right = unsigned(std::lround(block.x2 * 320));
    const auto bottom = unsigned(std::lround(block.y1 * 264));
    const auto top = unsigned(std::lround(block.y2 * 264));
    ASSERT_EQ(right - left, 9u);
    ASSERT_EQ(top - bottom, 32u);
    for (unsigned y = bottom; y < top; ++y) {
        EXPECT_EQ(alpha(left, y), 255) << y;
        EXPECT_EQ(alpha(right - 1, y), 255) << y;
        EXPECT_EQ(alpha(right, y), 0) << y;
    }
    EXPECT_EQ(alpha(left + 4, bottom - 1), 0);
    Texture::unbind_from(0);
}

} // namespace
} // namespace Qor::GL
