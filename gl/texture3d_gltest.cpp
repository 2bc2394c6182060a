/*
 * Checks volume textures and 2D arrays against a running GL: level sizes, refused arguments,
 * allocation, the cutting of images into slices, the record of filled slices and loading from data
 * file text. Uploaded bytes are compared with what read_texture fetches back; refusals are checked
 * by exception type and in places by message, so changing those texts breaks tests. A FAIL()
 * inside a try block marks a call that should have thrown. load_text runs commands through a
 * loader and turns a data error into a string to compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gl/texture3d.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/incompatible_data.h"
#include "gl/out_of_memory.h"
#include "gl/testing/textureimages.h"
#include "gl/texture2darray.h"
#include "io/memory.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::banded_image;
using Testing::read_texture;

struct LevelCase {
    unsigned level;
    unsigned width, height, depth;
};

TEST(Texture3D, LevelArithmetic)
{
    Texture3D volume;
    Texture2DArray array;
    volume.storage(RGBA, 64, 32, 16, 0);
    array.storage(RGBA, 64, 32, 16, 0);
    EXPECT_EQ(volume.get_levels(), 7u);
    EXPECT_EQ(array.get_levels(), 7u);
    // Halving 64 x 32 x 16 gives 8 x 4 x 2 at level 3, and a side that reaches 1 stays there, as
    // height and depth have by level 6. Level 7 is the first past the chain; 40 exceeds the bits
    // of a 32-bit unsigned, where a bare shift would be undefined.
    const LevelCase volume_cases[] = {{3, 8, 4, 2}, {6, 1, 1, 1}, {7, 0, 0, 0}, {40, 0, 0, 0}};
    for (const LevelCase &c : volume_cases) {
        unsigned w, h, d;
        volume.get_level_size(c.level, w, h, d);
        EXPECT_EQ((std::vector<unsigned>{w, h, d}), (std::vector<unsigned>{c.width, c.height, c.depth}))
            << "level " << c.level;
    }
    unsigned w, h, d;
    array.get_level_size(3, w, h, d);
    EXPECT_EQ((std::vector<unsigned>{w, h, d}), (std::vector<unsigned>{8, 4, 16}));

    Texture3D short_chain, capped;
    short_chain.storage(RGBA, 64, 64, 64, 3);
    // 64 halves six times to reach 1, so the full chain has 7 levels and a request for 100 is cut
    // to that.
    capped.storage(RGBA, 64, 64, 64, 100);
    EXPECT_EQ(short_chain.get_levels(), 3u);
    EXPECT_EQ(capped.get_levels(), 7u);
}

TEST(Texture3D, StorageErrors)
{
    Texture3D texture;
    // An empty extent, and an order of client data, which no texture stores.
    for (const auto &[format, height] : {std::pair{RGBA, 0u}, std::pair{BGRA, 4u}}) {
        try {
            texture.storage(format, 4, height, 4, 0);
            FAIL();
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Texture3D::storage");
        }
    }
    // A refused storage call leaves the texture without any, so the uses below still fail and the
    // valid definition after them still succeeds.
    EXPECT_EQ(texture.get_width(), 0u);
    try {
        texture.image(0, RGBA, UNSIGNED_BYTE, nullptr);
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Texture3D::image");
    }
    EXPECT_THROW(texture.allocate(0), invalid_operation);
    texture.storage(RGBA, 4, 4, 4, 0);
    EXPECT_THROW(texture.storage(RGBA, 4, 4, 4, 0), invalid_operation);
    try {
        texture.allocate(3);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Texture3D::allocate");
    }
    // Past the chain, with or without immutable storage.
    EXPECT_THROW(texture.image(3, RGBA, UNSIGNED_BYTE, nullptr), std::invalid_argument);
}

TEST(Texture3D, AllocationMask)
{
    Texture3D texture;
    texture.storage(RGBA8, 64, 64, 64, 0);
    const std::vector<std::uint8_t> level2(16 * 16 * 16 * 4, 7);
    texture.image(2, RGBA, UNSIGNED_BYTE, level2.data());
    // The mask has one bit per level. With the extension the 7 levels are allocated together,
    // 0x7F; without it only level 2 is, 0x4.
    EXPECT_EQ(texture.get_allocated(), ARB_texture_storage ? 0x7Fu : 0x4u);
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_3D, 2, GL_RGBA), level2);
    EXPECT_EQ(texture.get_data_size(), 64u * 64 * 64 * 4);
}

TEST(Texture3D, GeneratedChainIsAllocated)
{
    Texture3D texture;
    texture.set_generate_mipmap(true);
    texture.storage(RGBA8, 4, 4, 4, 0);
    const std::vector<std::uint8_t> level0(4 * 4 * 4 * 4, 200);
    texture.image(0, RGBA, UNSIGNED_BYTE, level0.data());
    EXPECT_EQ(texture.get_allocated(), 0x7u);
    // Averaging a uniform 200 gives 200 again, so the single texel of level 2 shows that the chain
    // was really generated.
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_3D, 2, GL_RGBA),
              std::vector<std::uint8_t>(4, 200));
}

TEST(Texture3D, ImageIsCutIntoSlices)
{
    // Four bands of 2 x 2 texels; the bottom band in memory is slice 0.
    const Graphics::Image image = banded_image(2, 8, 2);
    Texture3D texture;
    // Set before the upload, which reads the filter when it defines storage: LINEAR uses no
    // mipmaps, hence the one level expected below.
    texture.set_min_filter(LINEAR);
    texture.image(image, false);
    EXPECT_EQ(texture.get_width(), 2u);
    EXPECT_EQ(texture.get_height(), 2u);
    EXPECT_EQ(texture.get_depth(), 4u);
    EXPECT_EQ(texture.get_levels(), 1u);
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_3D, 0, GL_RGBA), Testing::pixels_of(image));

    // With storage, the image must divide into its slices and match their size.
    Texture3D deep;
    // 8 rows over 2 slices make 4 rows each, which fits; over 3 slices, as in mismatched, 2 rows
    // are left.
    deep.storage(RGBA8, 2, 4, 2, 1);
    deep.image(image, false);
    EXPECT_EQ(read_texture(deep, GL_TEXTURE_3D, 0, GL_RGBA), Testing::pixels_of(image));
    Texture3D mismatched;
    mismatched.storage(RGBA8, 2, 2, 3, 1);
    EXPECT_THROW(mismatched.image(image, false), incompatible_data);
}

TEST(Texture3D, UnfitImagesAreRefused)
{
    Graphics::Image empty;
    empty.format = Graphics::RGBA;
    // Only the height is set, so the width has to be tested before the remainder by it is taken.
    empty.height = 4;
    Texture3D texture;
    try {
        texture.image(empty, false);
        FAIL();
    } catch (const incompatible_data &e) {
        EXPECT_STREQ(e.what(), "Texture3D::load_image");
    }
    EXPECT_THROW(texture.image(banded_image(3, 8, 1), false), incompatible_data);
    EXPECT_EQ(texture.get_width(), 0u);
    // The slice count is checked before the file is opened, so the missing file does not decide
    // the error.
    EXPECT_THROW(texture.load_image("no such file", 0), std::invalid_argument);
}

TEST(Texture2DArray, Layers)
{
    Texture2DArray array;
    try {
        array.layer_image(0, 0, banded_image(2, 2, 1));
        FAIL();
    } catch (const invalid_operation &e) {
        EXPECT_STREQ(e.what(), "Texture2DArray::layer_image");
    }
    array.storage(RGBA8, 2, 2, 3, 1);
    const std::vector<std::uint8_t> zero(2 * 2 * 3 * 4, 0);
    array.image(0, RGBA, UNSIGNED_BYTE, zero.data());
    const Graphics::Image layer = banded_image(2, 2, 1, 90);
    array.layer_image(0, 1, layer);
    std::vector<std::uint8_t> expected = zero;
    const std::vector<std::uint8_t> layer_pixels = Testing::pixels_of(layer);
    // Layer 1 starts after 2 x 2 texels of 4 bytes, at byte 16.
    std::copy(layer_pixels.begin(), layer_pixels.end(), expected.begin() + 16);
    EXPECT_EQ(read_texture(array, GL_TEXTURE_2D_ARRAY, 0, GL_RGBA), expected);
    try {
        array.layer_image(0, 2, banded_image(2, 4, 1));
        FAIL();
    } catch (const incompatible_data &e) {
        EXPECT_STREQ(e.what(), "Texture2DArray::layer_image");
    }
}

// What no upload filled, which GL would show as whatever its memory held.
TEST(Texture2DArray, LayersThatNoUploadFilled)
{
    Texture2DArray array;
    EXPECT_EQ(array.get_unfilled_slice(), std::nullopt);
    // The full chain of 2 x 2 has two levels, so the 1 x 1 level 1 used below exists.
    array.storage(RGBA8, 2, 2, 3, 0);
    EXPECT_EQ(array.get_unfilled_slice(), 0u);
    array.layer_image(0, 0, banded_image(2, 2, 1));
    array.layer_image(0, 2, banded_image(2, 2, 1));
    // Part of a layer, or a layer of another level, fills no layer.
    const std::vector<std::uint8_t> pixel(4, 0);
    array.sub_image(0, 1, 1, 1, 1, 1, 1, RGBA, UNSIGNED_BYTE, pixel.data());
    array.layer_image(1, 1, RGBA, UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(array.get_unfilled_slice(), 1u);
    array.layer_image(0, 1, banded_image(2, 2, 1));
    EXPECT_EQ(array.get_unfilled_slice(), std::nullopt);

    Texture3D volume;
    volume.storage(RGBA8, 1, 1, 2, 1);
    EXPECT_EQ(volume.get_unfilled_slice(), 0u);
    const std::vector<std::uint8_t> whole(4 * 2, 0);
    volume.image(0, RGBA, UNSIGNED_BYTE, whole.data());
    EXPECT_EQ(volume.get_unfilled_slice(), std::nullopt);
}

// Returns the message of a data_error, or an empty string on success; other exceptions pass
// through. The parser's name, t, begins the message, as in t:3.
std::string load_text(DataFile::Loader &loader, const std::string &text)
{
    IO::Memory memory(text.data(), text.size());
    DataFile::Parser parser(memory, "t");
    try {
        loader.load(parser);
        return "";
    } catch (const DataFile::data_error &e) {
        return e.what();
    }
}

TEST(Texture3D, RawDataLengthIsChecked)
{
    Texture3D texture;
    Texture3D::Loader loader(texture);
    EXPECT_EQ(load_text(loader, "storage RGBA 1 1 2; raw_data \"ABCDEFGH\";"), "");
    EXPECT_EQ(read_texture(texture, GL_TEXTURE_3D, 0, GL_RGBA),
              (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    Texture3D short_data;
    Texture3D::Loader short_loader(short_data);
    // RGB 2 x 2 x 1 takes 12 bytes and the text has 13, so data that is too long is refused.
    EXPECT_NE(load_text(short_loader, "storage RGB 2 2 1; raw_data \"ABCDEFGHIJKLM\";")
                  .find("Texture3D::Loader::raw_data"),
              std::string::npos);
}

// GL refuses a layer beyond the array without a word, leaving the layer empty.
TEST(Texture2DArray, ExternalImagesBeyondTheLayersAreRefusedAtTheirLine)
{
    DataFile::BuiltinSource source;
    source.add_object("picture.bmp", Testing::bitmap_file, Testing::bitmap_file_size);
    DataFile::Collection files;
    files.add_source(source);
    for (const char *layer : {"2", "4294967295"}) {
        SCOPED_TRACE(layer);
        Texture2DArray array;
        Texture2DArray::Loader loader(array, files);
        EXPECT_EQ(load_text(loader, std::string("storage RGBA 2 1 2;\n"
                                                "external_image 1 \"picture.bmp\";\n"
                                                "external_image ") +
                                        layer + " \"picture.bmp\";\n"),
                  "t:3: std::invalid_argument (Texture2DArray::layer_image)");
    }
}

// GL tells of storage it cannot allocate only through its error flag.
TEST(Texture2DArray, StorageThatGlCannotAllocateIsRefused)
{
    Texture2DArray array;
    // 4096 x 4096 x 2048 texels of 4 bytes are 128 GiB. storage makes no allocation, so the
    // failure has to come from allocate.
    array.storage(RGBA8, 4096, 4096, 2048, 1);
    try {
        array.allocate(0);
        FAIL() << "allocated";
    } catch (const out_of_memory &e) {
        // Without storage of fixed size the level is allocated as an image.
        EXPECT_THAT(e.what(), testing::MatchesRegex("Texture3D::(allocate|image)"));
    }
}

} // namespace
} // namespace Qor::GL
