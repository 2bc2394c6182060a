/*
 * Checks cube map storage, texel directions and both ways of uploading images, reading faces back
 * from GL where the contents matter. Refused images are also checked for leaving no storage
 * behind.
 */
#include <gtest/gtest.h>

#include "gl/texturecube.h"

#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/incompatible_data.h"
#include "gl/testing/textureimages.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::banded_image;
using Testing::pixels_of;
using Testing::read_texture;
using Vector3 = LinAl::Vector<float, 3>;

TEST(TextureCube, LevelsAndSizes)
{
    TextureCube cube;
    EXPECT_THROW(cube.image(POSITIVE_X, 0, RGBA, UNSIGNED_BYTE, nullptr), invalid_operation);
    EXPECT_THROW(cube.storage(RGBA, 0, 0), std::invalid_argument);
    cube.storage(RGBA8, 256, 0);
    // 256, 128 and so on down to 1 make 9 levels, so 8 is the last valid one.
    EXPECT_EQ(cube.get_levels(), 9u);
    EXPECT_THROW(cube.storage(RGBA8, 256, 0), invalid_operation);
    try {
        cube.image(POSITIVE_X, 9, RGBA, UNSIGNED_BYTE, nullptr);
        FAIL();
    } catch (const std::out_of_range &e) {
        // The text shows that the exception is the cube's own.
        EXPECT_STREQ(e.what(), "TextureCube::image");
    }
    EXPECT_THROW(cube.allocate(9), std::invalid_argument);
    cube.allocate(8);
    EXPECT_EQ(cube.get_data_size(), 256u * 256 * 4 * 6);
}

TEST(TextureCube, TexelDirections)
{
    TextureCube cube;
    cube.storage(RGBA8, 2, 1);
    // At size 2, texel 0 lies at -0.5 on both axes. This face has s along +X and t along -Y, hence
    // -0.5 and +0.5.
    EXPECT_EQ(cube.get_texel_direction(POSITIVE_Z, 0, 0), (Vector3{-0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(cube.get_texel_direction(POSITIVE_X, 1, 1), (Vector3{1.0f, -0.5f, -0.5f}));
}

TEST(TextureCube, ImageIsCutIntoFaces)
{
    const Graphics::Image image = banded_image(4, 24, 4);
    TextureCube cube;
    cube.image(image, false);
    EXPECT_EQ(cube.get_size(), 4u);
    // The default filter is mipmapped and asks for the full chain.
    EXPECT_EQ(cube.get_levels(), 3u);
    // Face i comes from rows 4i to 4i + 3 of the image.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(read_texture(cube, TextureCube::enumerate_faces(i), 0), pixels_of(image, i * 4, 4))
            << "face " << i;

    TextureCube fresh;
    EXPECT_THROW(fresh.image(banded_image(4, 23, 4), false), incompatible_data);
    // The refused image, one row short of 6 x 4, must not have defined storage.
    EXPECT_EQ(fresh.get_size(), 0u);
    TextureCube other_size;
    other_size.storage(RGBA8, 8, 1);
    EXPECT_THROW(other_size.image(image, false), incompatible_data);
}

TEST(TextureCube, OneFace)
{
    TextureCube cube;
    try {
        cube.image(NEGATIVE_Y, banded_image(4, 2, 1), false);
        FAIL();
    } catch (const incompatible_data &e) {
        EXPECT_STREQ(e.what(), "TextureCube::image");
    }
    EXPECT_EQ(cube.get_size(), 0u);
    const Graphics::Image face = banded_image(4, 4, 1);
    cube.image(NEGATIVE_Y, face, false);
    EXPECT_EQ(cube.get_size(), 4u);
    EXPECT_EQ(cube.get_levels(), 3u);
    // Immutable storage creates all three levels together (bits 0 to 2, 0x7); otherwise only the
    // level written exists (0x1).
    EXPECT_EQ(cube.get_allocated(), ARB_texture_storage ? 0x7u : 0x1u);
    EXPECT_EQ(read_texture(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0), pixels_of(face));
    EXPECT_THROW(cube.image(NEGATIVE_Y, banded_image(8, 8, 1), false), incompatible_data);
}

} // namespace
} // namespace Qor::GL
