// The show's glyph texture in data/, loaded the way the show's collection loads it.

#include "datafile/collection.h"
#include "datafile/directorysource.h"
#include "datafile/load.h"
#include "fs/path.h"
#include "gl/testing/texturereadback.h"
#include "gl/texture2d.h"

#include <cstdint>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

TEST(VgaFont, TextureFileGivesAnUprightSheetSampledTexelByTexel)
{
    DataFile::DirectorySource source;
    source.add_directory(FS::Path(QOR_SOURCE_DIR "/data"), false);
    DataFile::Collection collection;
    collection.add_source(source);

    Texture2D texture;
    DataFile::load(collection, "vga.tex2d", Texture2D::Loader(texture, collection));
    ASSERT_EQ(texture.get_width(), 320u);
    ASSERT_EQ(texture.get_height(), 264u);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // Code 219 is the full block, at column 27 of row 6 counted from the top: its cell's
    // texels are inked there, with t growing upwards, and the gap beside it is clear.
    const std::string texels = Testing::texture_bytes(texture, 0, GL_RGBA, 320 * 264 * 4);
    const auto alpha = [&](unsigned x, unsigned y_from_top) {
        return std::uint8_t(texels[((263 - y_from_top) * 320 + x) * 4 + 3]);
    };
    for (unsigned y = 6 * 33; y < 6 * 33 + 32; ++y) {
        EXPECT_EQ(alpha(27 * 10, y), 255) << y;
        EXPECT_EQ(alpha(27 * 10 + 8, y), 255) << y;
        EXPECT_EQ(alpha(27 * 10 + 9, y), 0) << y;
    }
    EXPECT_EQ(alpha(27 * 10 + 4, 6 * 33 + 32), 0);
    Texture::unbind_from(0);
}

} // namespace
} // namespace Qor::GL
