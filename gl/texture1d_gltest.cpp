/*
 * Runs Texture1D against a live GL context and compares what GL reads back with what was uploaded.
 * The cases cover level counts, images one row high, a pixel store bound by the caller, and
 * uploads to single levels where GL has no immutable storage.
 */
#include <gtest/gtest.h>

#include "gl/texture1d.h"

#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/qor_texture1d.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/incompatible_data.h"
#include "gl/pixelstore.h"
#include "gl/testing/textureimages.h"

#include <cstdint>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::banded_image;
using Testing::pixels_of;
using Testing::read_texture;

TEST(Texture1D, Levels)
{
    Texture1D full, single;
    full.storage(RGBA8, 256, 0);
    single.storage(LUMINANCE, 256, 1);
    // 256 takes 9 bits, so the chain runs from 256 down to 1 in 9 levels.
    EXPECT_EQ(full.get_levels(), 9u);
    EXPECT_EQ(single.get_levels(), 1u);
    single.allocate(0);
    EXPECT_EQ(single.get_data_size(), 256u);
}

TEST(Texture1D, ImageOfOneRow)
{
    const Graphics::Image row = banded_image(256, 1, 1);
    Texture1D linear, mipmapped;
    // LINEAR uses no mipmaps, so one level is enough; the other texture keeps its mipmapped
    // default filter and gets the full chain.
    linear.set_min_filter(LINEAR);
    linear.image(row, false);
    mipmapped.image(row, false);
    EXPECT_EQ(linear.get_levels(), 1u);
    EXPECT_EQ(mipmapped.get_levels(), 9u);
    EXPECT_EQ(read_texture(linear, GL_TEXTURE_1D, 0), pixels_of(row));
    try {
        Texture1D().image(banded_image(256, 2, 1), false);
        FAIL();
    } catch (const incompatible_data &e) {
        EXPECT_STREQ(e.what(), "Texture1D::image");
    }
    EXPECT_THROW(linear.image(banded_image(128, 1, 1), false), incompatible_data);
}

TEST(Texture1D, ImageIgnoresTheBoundPixelStore)
{
    const Graphics::Image row = banded_image(64, 1, 1);
    PixelStore skipping;
    // Applied to the row, this skip would start the upload 8 texels late.
    skipping.set_skip(8, 0, 0);
    skipping.set_alignment(8);
    skipping.bind();
    Texture1D texture;
    texture.set_min_filter(LINEAR);
    texture.image(row, false);
    EXPECT_EQ(&PixelStore::effective(), &skipping);
    PixelStore::unbind();
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_1D, 0), pixels_of(row));
}

TEST(Texture1D, LevelsWithoutStorage)
{
    if (ARB_texture_storage)
        GTEST_SKIP() << "immutable storage defines all levels at once";
    Texture1D texture;
    texture.storage(RGBA8, 256, 0);
    // Level 3 is 256 >> 3 = 32 texels wide at 4 bytes each, and sets only bit 3 (0x8) of the
    // allocation mask.
    const std::vector<std::uint8_t> level3(32 * 4, 5);
    texture.image(3, RGBA, UNSIGNED_BYTE, level3.data());
    EXPECT_EQ(texture.get_allocated(), 0x8u);
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_1D, 3), level3);

    // Where only the sub-image upload was loaded, levels cannot be defined.
    const auto saved = glTexImage1D;
    glTexImage1D = nullptr;
    EXPECT_THROW(texture.image(4, RGBA, UNSIGNED_BYTE, level3.data()), unsupported_extension);
    // EXPECT_THROW lets the test go on, so the entry point is put back for later tests even when
    // the expectation fails.
    glTexImage1D = saved;
}

} // namespace
} // namespace Qor::GL
