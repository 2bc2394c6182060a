/*
 * Exercises Texture2D in a live GL context, from the storage definition through uploads to data
 * files and stepwise loading. Pixels go in through one path and are compared with what GL reads
 * back, while refused calls are told apart by the text of their exception. Texture2DTest empties
 * the texture units and the pixel store that the tests share; Texture2DLoaderTest adds a
 * collection holding one small bitmap, so that the loader, the data file and the manager can be
 * held to the same 18 bytes. Tests that need more units or legacy features skip themselves where
 * the context lacks them.
 */
#include <gtest/gtest.h>

#include "gl/texture2d.h"

#include "core/time.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/no_collection.h"
#include "datafile/parser.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/utils.h"
#include "gl/incompatible_data.h"
#include "gl/out_of_memory.h"
#include "gl/pixelstore.h"
#include "gl/resourcemanager.h"
#include "gl/testing/texturereadback.h"
#include "gl/texunit.h"
#include "graphics/image.h"
#include "graphics/testimages.h"
#include "io/file_not_found.h"
#include "io/memory.h"

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::texture_bytes;

// Returns the text of the exception that the operation throws, or "no error". Texture2D puts the
// name of the refusing method there, so the text shows which call refused where the type alone
// would not.
template <typename F>
std::string error_of(F &&operation)
{
    try {
        operation();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

// A 3x2 24-bit BMP: rows of three BGR pixels padded to 12 bytes, bottom row first.
std::string bmp_3x2()
{
    Graphics::TestImages::BmpSpec spec;
    // The explicit length of 12 keeps the zero padding, which a construction from a plain C string
    // would cut off. Only the rows are set here; the rest of the bitmap comes from the defaults of
    // BmpSpec.
    spec.rows = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                std::string("\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\0\0\0", 12);
    return Graphics::TestImages::bmp_file(spec);
}

// The same picture read back as RGB, bottom row first.
const std::string bmp_3x2_rgb("\x03\x02\x01\x06\x05\x04\x09\x08\x07"
                              "\x0c\x0b\x0a\x0f\x0e\x0d\x12\x11\x10");

// Fills every byte with its index, row padding included, so that a row read from a wrong offset
// shows up as shifted values.
Graphics::Image rgb_image(unsigned width, unsigned height, unsigned stride)
{
    Graphics::Image image;
    image.format = Graphics::RGB;
    image.width = width;
    image.height = height;
    image.stride = stride;
    image.allocate_pixels();
    for (unsigned i = 0; i < height * stride; ++i)
        image.pixels[i] = char(i);
    return image;
}

// The image's pixels without row padding.
std::string packed_pixels(const Graphics::Image &image, unsigned pixel_size)
{
    std::string bytes;
    // Advances by the stride but copies only the pixels: with 5 RGB pixels and a stride of 16,
    // that is 15 of each 16 bytes.
    for (unsigned row = 0; row < image.height; ++row)
        bytes.append(image.pixels + row * image.stride, image.width * pixel_size);
    return bytes;
}

class Texture2DTest : public ::testing::Test {
protected:
    ~Texture2DTest() override
    {
        // Units and the pixel store belong to the context, not to a test, so what one test leaves
        // bound would reach the next. The minimum covers contexts with fewer than three units.
        for (unsigned i = 0; i < std::min(TexUnit::get_n_units(), 3u); ++i)
            Texture::unbind_from(i);
        PixelStore::unbind();
    }
};

TEST_F(Texture2DTest, StorageDefinition)
{
    Texture2D texture;
    EXPECT_EQ(texture.get_n_levels(), 0u);
    texture.storage(RGBA, 256, 100);
    EXPECT_EQ(texture.get_levels(), 9u);
    EXPECT_EQ(texture.get_n_levels(), 9u);
    // Even the same values are refused a second time; the first definition stands.
    EXPECT_EQ(error_of([&] { texture.storage(RGBA, 256, 100); }), "Texture2D::storage");
    EXPECT_THROW(texture.storage(RGBA, 256, 100), invalid_operation);

    // 256 x 100 has a chain of 9 levels, which caps the 20 asked for and answers the 0.
    const struct {
        unsigned levels_asked, levels;
    } cases[] = {{20, 9}, {3, 3}, {0, 9}, {1, 1}};
    for (const auto &c : cases) {
        Texture2D t;
        t.storage(RGB, 256, 100, c.levels_asked);
        EXPECT_EQ(t.get_levels(), c.levels) << c.levels_asked;
    }

    Texture2D bad;
    EXPECT_THROW(bad.storage(RGBA, 16, 0), std::invalid_argument);
    EXPECT_THROW(bad.storage(RGBA, 0, 16), std::invalid_argument);
    // One more than the limit in a single direction is enough for a refusal, though the texture
    // would have few texels.
    const unsigned max = unsigned(get_i(GL_MAX_TEXTURE_SIZE));
    EXPECT_THROW(bad.storage(RGBA, max + 1, 1), std::invalid_argument);
    // Orders of client data, which no texture stores.
    for (const PixelFormat order : {BGR, BGRA}) {
        EXPECT_THROW(bad.storage(order, 4, 4), std::invalid_argument);
        EXPECT_EQ(error_of([&] { bad.storage(order, 4, 4); }), "Texture2D::storage");
    }
    // Every refusal above came before a size was recorded, so the texture still counts as
    // undefined.
    EXPECT_EQ(bad.get_width(), 0u);
}

TEST_F(Texture2DTest, LevelSizes)
{
    Texture2D texture;
    texture.storage(RGBA, 256, 4, 0);
    // The sides run out at different levels: level 4 is still 16 x 1 although 4 >> 4 is 0. Level 9
    // lies just past the chain, and 40 is more than a 32-bit value can be shifted by.
    const struct {
        unsigned level, width, height;
    } cases[] = {{0, 256, 4}, {2, 64, 1}, {4, 16, 1}, {8, 1, 1}, {9, 0, 0}, {40, 0, 0}};
    for (const auto &c : cases) {
        // No level has a side of 99, so an output that is left unwritten fails the comparison.
        unsigned w = 99, h = 99;
        texture.get_level_size(c.level, w, h);
        EXPECT_EQ(w, c.width) << c.level;
        EXPECT_EQ(h, c.height) << c.level;
    }
}

TEST_F(Texture2DTest, UploadsBeforeStorageAndBeyondTheLevelsAreRefused)
{
    Texture2D texture;
    const char texel[4] = {};
    // Each method makes the check itself. sub_image goes through allocate later, and without its
    // own check the text would name that method instead.
    EXPECT_EQ(error_of([&] { texture.allocate(0); }), "Texture2D::allocate");
    EXPECT_EQ(error_of([&] { texture.image(0, RGBA, UNSIGNED_BYTE, texel); }),
              "Texture2D::image");
    EXPECT_EQ(error_of([&] { texture.sub_image(0, 0, 0, 1, 1, RGBA, UNSIGNED_BYTE, texel); }),
              "Texture2D::sub_image");

    // Two levels where the full chain of 4 x 4 has three, so level 2 would fit the size but is not
    // part of this storage.
    texture.storage(RGBA, 4, 4, 2);
    EXPECT_THROW(texture.allocate(2), std::invalid_argument);
    // Levels past the storage's, up to those a shift cannot reach, on every path.
    for (unsigned level : {2u, 3u, 32u, 40u})
        EXPECT_THROW(texture.image(level, RGBA, UNSIGNED_BYTE, texel), std::invalid_argument)
            << level;
    EXPECT_FALSE(texture.is_allocated(2));
}

// GL tells of storage it cannot allocate only through its error flag.
TEST_F(Texture2DTest, StorageThatGlCannotAllocateIsRefused)
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    Texture2D texture;
    // Each side is within the limit, so storage accepts it, and only allocate meets the refusal of
    // GL. At 16 bytes per texel a limit of 16384 already asks for 4 GiB.
    texture.storage(RGBA32F, static_cast<unsigned>(size), static_cast<unsigned>(size), 1);
    EXPECT_THROW(texture.allocate(0), out_of_memory);
}

TEST_F(Texture2DTest, LevelsUploadAndReadBack)
{
    Texture2D texture;
    texture.set_min_filter(NEAREST_MIPMAP_NEAREST);
    texture.storage(RGBA, 2, 2, 2);
    std::string level0(16, '\0'), level1 = "\x11\x22\x33\x44";
    for (unsigned i = 0; i < 16; ++i)
        level0[i] = char(i * 3);
    // Level 1 goes first to show what else becomes allocated with it: immutable storage brings
    // level 0 along, while glTexImage2D defines level 1 alone.
    texture.image(1, RGBA, UNSIGNED_BYTE, level1.data());
    EXPECT_TRUE(texture.is_allocated(1));
    EXPECT_EQ(texture.is_allocated(0), bool(ARB_texture_storage));
    texture.image(0, RGBA, UNSIGNED_BYTE, level0.data());
    texture.sub_image(0, 1, 1, 1, 1, RGBA, UNSIGNED_BYTE, "\xa1\xa2\xa3\xa4");
    // Texel (1, 1) of the 2 x 2 level starts at byte (1 * 2 + 1) * 4 = 12, the last four bytes of
    // the expectation.
    level0.replace(12, 4, "\xa1\xa2\xa3\xa4");
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGBA, 16), level0);
    EXPECT_EQ(texture_bytes(texture, 1, GL_RGBA, 4), level1);
    // 2 x 2 texels of 4 bytes; level 1 does not count.
    EXPECT_EQ(texture.get_data_size(), 16u);
}

TEST_F(Texture2DTest, AllocationWithoutDataUsesTheBaseFormat)
{
    Texture2D depth;
    depth.storage(DEPTH_COMPONENT, 4, 4, 2);
    // Where levels are defined one by one, this passes GL a format without data, and a colour
    // format would be refused for depth storage. Level 1 of 4 x 4 is 2 wide, as checked below.
    depth.allocate(1);
    EXPECT_TRUE(depth.is_allocated(1));
    EXPECT_EQ(Testing::level_parameter(depth, 1, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(get_base_pixelformat(depth.get_format()), DEPTH_COMPONENT);
}

TEST_F(Texture2DTest, ImagesDefineTheStorageAndUploadWithTheirRowLayout)
{
    // With 3 bytes per pixel, 15 and 6 are tight rows that are no multiple of 4, 16 is 15 with one
    // byte of padding, and 12 is tight and a multiple of 4 at once.
    const struct {
        unsigned width, stride;
    } cases[] = {{5, 15}, {5, 16}, {2, 6}, {4, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stride);
        PixelStore outer;
        // An alignment of 2 would take the tight rows of 15 bytes for 16, so the upload succeeds
        // only if the image's own layout replaces this one.
        outer.set_alignment(2);
        outer.bind();

        const Graphics::Image image = rgb_image(c.width, 3, c.stride);
        Texture2D texture;
        texture.set_min_filter(LINEAR);
        texture.image(image, false);
        EXPECT_EQ(texture.get_format(), RGB8);
        EXPECT_EQ(texture.get_levels(), 1u);
        EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, c.width * 3 * 3), packed_pixels(image, 3));

        // The outer store has to be back both in the class's record and in GL itself, with no row
        // length left over from the image.
        EXPECT_EQ(PixelStore::current(), &outer);
        EXPECT_EQ(get_i(GL_UNPACK_ALIGNMENT), 2);
        EXPECT_EQ(get_i(GL_UNPACK_ROW_LENGTH), 0);
    }
}

TEST_F(Texture2DTest, ImageFormatsAndSizes)
{
    // Two pixels of 4 bytes make the stride of 8. The helper labels its images RGB, so the format
    // is set afterwards.
    Graphics::Image bgrx = rgb_image(2, 2, 8);
    bgrx.format = Graphics::BGRX;
    Texture2D colour;
    colour.image(bgrx, true);
    // The fourth byte is not stored as alpha, and the true argument selects the sRGB variant.
    EXPECT_EQ(colour.get_format(), SRGB8);
    EXPECT_EQ(colour.get_levels(), colour.get_n_levels()) << "mipmapped by default";

    Texture2D small;
    small.storage(RGB, 256, 256);
    // The image is wider but less high than the storage; it must match exactly, as nothing is
    // scaled or cut.
    EXPECT_EQ(error_of([&] { small.image(rgb_image(300, 200, 900), false); }),
              "Texture2D::image");
    EXPECT_THROW(small.image(rgb_image(300, 200, 900), false), incompatible_data);

    Graphics::Image palette = rgb_image(2, 2, 2);
    palette.format = Graphics::COLOR_INDEX;
    Texture2D none;
    EXPECT_THROW(none.image(palette, false), std::invalid_argument);
    // Five RGB pixels take 15 bytes. Alignment can stretch that to 16 and a row length of 6 pixels
    // gives 18, but no unpack state describes 17.
    EXPECT_THROW(none.image(rgb_image(5, 2, 17), false), std::invalid_argument);
    EXPECT_EQ(none.get_width(), 0u) << "refused before the storage is defined";
}

// A grey picture into colour storage uploads one byte per pixel, never the storage's three.
TEST_F(Texture2DTest, GreyImageIntoColourStorageReadsOnlyItsPixels)
{
    // Two rows of two one-byte pixels: read as RGB, the upload would run past the 4 bytes
    // allocated here.
    Graphics::Image grey;
    grey.format = Graphics::LUMINANCE;
    grey.width = 2;
    grey.height = 2;
    grey.stride = 2;
    grey.allocate_pixels();
    for (unsigned i = 0; i < 4; ++i)
        grey.pixels[i] = char(10 * (i + 1));
    Texture2D colour;
    colour.storage(RGB8, 2, 2, 1);
    colour.image(grey, false);
    if (!QOR_legacy_features)
        GTEST_SKIP() << "core contexts take no luminance uploads";
    // The values 10, 20, 30 and 40 in hexadecimal. GL spreads luminance over red, green and blue,
    // so reading red alone returns them.
    EXPECT_EQ(Testing::texture_bytes(colour, 0, GL_RED, 4), std::string("\x0a\x14\x1e\x28"));
}

TEST_F(Texture2DTest, UnloadUnbindsEveryUnitAndKeepsTheDescription)
{
    if (TexUnit::get_n_units() < 3)
        GTEST_SKIP() << "needs 3 texture units";
    Texture2D texture;
    texture.set_min_filter(NEAREST);
    texture.storage(RGBA, 1, 1, 1);
    texture.image(0, RGBA, UNSIGNED_BYTE, "\x01\x02\x03\x04");
    // Bound to two units, so that unload has to clear more than the active one.
    texture.bind_to(1);
    texture.bind_to(2);
    EXPECT_EQ(texture.get_data_size(), 4u);

    texture.unload();
    EXPECT_EQ(texture.get_id(), 0u);
    EXPECT_EQ(texture.get_data_size(), 0u);
    EXPECT_FALSE(texture.is_allocated(0));
    EXPECT_EQ(Texture::get_bound(1), nullptr);
    EXPECT_EQ(Texture::get_bound(2), nullptr);
    // get_bound reports the class's own record; activating unit 2 lets GL be asked as well.
    TexUnit::get_unit(2).bind();
    EXPECT_EQ(get_i(GL_TEXTURE_BINDING_2D), 0);

    // Binding an unloaded, unmanaged texture leaves the unit empty.
    texture.bind_to(1);
    EXPECT_EQ(Texture::get_bound(1), nullptr);

    // An upload creates the GL texture again. Size and filter are not set a second time, so
    // finding them below shows that the description survived unload.
    texture.image(0, RGBA, UNSIGNED_BYTE, "\x05\x06\x07\x08");
    EXPECT_NE(texture.get_id(), 0u);
    EXPECT_EQ(texture.get_width(), 1u);
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGBA, 4), "\x05\x06\x07\x08");
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(Texture2DTest, UploadsLandInTheirTextureWhateverUnitIsActive)
{
    if (TexUnit::get_n_units() < 3)
        GTEST_SKIP() << "needs 3 texture units";
    Texture2D target, other;
    target.storage(RGBA, 1, 1, 1);
    other.storage(RGBA, 1, 1, 1);
    other.image(0, RGBA, UNSIGNED_BYTE, "\x01\x01\x01\x01");
    target.bind_to(0, true);
    other.bind_to(2);
    // Unit 2 is active and holds the other texture. An upload that went to the active unit would
    // overwrite that texel, which is why both are read back.
    TexUnit::get_unit(2).bind();

    target.image(0, RGBA, UNSIGNED_BYTE, "\x09\x08\x07\x06");
    EXPECT_EQ(texture_bytes(other, 0, GL_RGBA, 4), "\x01\x01\x01\x01");
    EXPECT_EQ(texture_bytes(target, 0, GL_RGBA, 4), "\x09\x08\x07\x06");
}

TEST_F(Texture2DTest, UploadsRestoreUnitZeroAndItsEnableFlag)
{
    if (TexUnit::get_n_legacy_units() == 0)
        GTEST_SKIP() << "needs fixed-function texture units";
    Texture2D held, uploaded;
    uploaded.storage(RGBA, 1, 1, 1);
    // Unit 0 is taken by another texture with fixed-function texturing on. An upload without
    // direct state access displaces it for a while and has to restore both.
    held.bind_to(0, true);
    uploaded.image(0, RGBA, UNSIGNED_BYTE, "\x01\x02\x03\x04");
    EXPECT_EQ(Texture::get_bound(0), &held);
    EXPECT_TRUE(TexUnit::get_unit(0).is_enabled());
    // glIsEnabled and the binding query answer for the active unit, so unit 0 is activated first.
    TexUnit::get_unit(0).bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(get_i(GL_TEXTURE_BINDING_2D), int(held.get_id()));

    // The same with the flag off: the restore must bring back the earlier state and not simply
    // enable the target.
    held.bind_to(0, false);
    uploaded.image(0, RGBA, UNSIGNED_BYTE, "\x01\x02\x03\x04");
    EXPECT_FALSE(TexUnit::get_unit(0).is_enabled());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(Texture2DTest, ParametersOfAManagedTextureWaitForItsObject)
{
    ResourceManager manager;
    // With manual loading nothing creates the GL texture behind the test's back, so the parameters
    // set next can only be noted as dirty.
    manager.set_loading_policy(ResourceManager::LOAD_MANUALLY);
    Texture2D texture(&manager);
    EXPECT_EQ(texture.get_id(), 0u);
    texture.set_min_filter(NEAREST);
    texture.set_wrap_s(CLAMP_TO_EDGE);
    EXPECT_EQ(texture.get_dirty_parameters() & (Texture::MIN_FILTER | Texture::WRAP_S),
              Texture::MIN_FILTER | Texture::WRAP_S);
    texture.storage(RGBA, 1, 1, 1);
    // The upload creates the GL texture, and with it the noted parameters are written. They are
    // then read from GL and not from the members.
    texture.image(0, RGBA, UNSIGNED_BYTE, "\x01\x02\x03\x04");
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

// ---- data files ----

class Texture2DLoaderTest : public Texture2DTest {
protected:
    Texture2DLoaderTest()
    {
        bmp = bmp_3x2();
        source.add_object("picture.bmp", bmp.data(), unsigned(bmp.size()));
        files.add_source(source);
    }

    // Parses the text as a data file into the texture. Without the collection the loader takes its
    // shorter constructor, which cannot open "external_image" items.
    void load(Texture2D &texture, const std::string &text, bool with_collection = true)
    {
        IO::Memory in(text.data(), unsigned(text.size()));
        DataFile::Parser parser(in, "test.tex");
        if (with_collection) {
            Texture2D::Loader loader(texture, files);
            loader.load(parser);
        } else {
            Texture2D::Loader loader(texture);
            loader.load(parser);
        }
    }

    std::string bmp;
    DataFile::BuiltinSource source;
    DataFile::Collection files;
};

TEST_F(Texture2DLoaderTest, SharedKeywords)
{
    Texture2D texture;
    // The order of the statements counts: filter and wrap set several parameters at once, and
    // mag_filter and wrap_t then override one of them each. The image comes last because the
    // storage made from it takes its level count from the filter in force.
    load(texture, "filter NEAREST; wrap CLAMP_TO_EDGE; wrap_t MIRRORED_REPEAT; "
                  "mag_filter LINEAR; mipmap_levels 2; max_anisotropy 1.0; "
                  "external_image \"picture.bmp\";");
    EXPECT_EQ(texture.get_min_filter(), NEAREST);
    EXPECT_EQ(texture.get_mag_filter(), LINEAR);
    EXPECT_EQ(texture.get_wrap_s(), CLAMP_TO_EDGE);
    EXPECT_EQ(texture.get_wrap_t(), MIRRORED_REPEAT);
    EXPECT_EQ(texture.get_mipmap_levels(), 2u);
    EXPECT_EQ(texture.get_format(), RGB8);
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, 18), bmp_3x2_rgb);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DLoaderTest, ImageDataInTheFile)
{
    std::string text = "image_data \"";
    // Writes each byte as a hexadecimal escape, since the bitmap holds zeros and other bytes that
    // a quoted string cannot carry directly.
    for (char c : bmp) {
        static const char hex[] = "0123456789abcdef";
        text += "\\x";
        // The cast to unsigned char matters: a byte above 0x7f could be a negative char, and its
        // shifted value would index outside the digits.
        text += hex[(unsigned char)c >> 4];
        text += hex[(unsigned char)c & 15];
    }
    text += "\";";
    Texture2D texture;
    load(texture, text, false);
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, 18), bmp_3x2_rgb);
}

TEST_F(Texture2DLoaderTest, ImageErrors)
{
    Texture2D texture;
    // A loader without a collection has nowhere to open the file, although the collection of this
    // fixture has it.
    EXPECT_THROW(load(texture, "external_image \"picture.bmp\";", false), std::exception);
    try {
        Texture2D::Loader loader(texture);
        // 29 is the length of the statement without the terminating zero.
        IO::Memory in("external_image \"picture.bmp\";", 29);
        DataFile::Parser parser(in, "test.tex");
        loader.load(parser);
        ADD_FAILURE();
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("Texture"), std::string::npos) << e.what();
    }
    EXPECT_NE(error_of([&] { load(texture, "external_image \"missing.png\";"); })
                  .find("missing.png"),
              std::string::npos);
    EXPECT_THROW(load(texture, "filter SHARP;"), std::exception);
    // None of the failed statements may have defined a storage on the way.
    EXPECT_EQ(texture.get_width(), 0u);
}

// An image that does not decode is named where the error names the data file's line.
TEST_F(Texture2DLoaderTest, ImagesThatDoNotDecodeAreNamed)
{
    // Four bytes short, so the header is still whole and decoding fails only when the pixel data
    // run out.
    const std::string cut = bmp.substr(0, bmp.size() - 4);
    // These join a source that already belongs to the collection, and the collection still finds
    // them.
    source.add_object("empty.bmp", "");
    source.add_object("cut.bmp", cut.data(), unsigned(cut.size()));
    const std::pair<std::string, std::string> cases[] = {
        {"empty.bmp", "test.tex:1: Qor::Graphics::unsupported_image_format (empty.bmp: empty)"},
        {"cut.bmp", "test.tex:1: Qor::Graphics::bad_image_data (cut.bmp: premature end of file)"},
    };
    for (const auto &entry : cases) {
        const std::string &name = entry.first;
        const std::string &error = entry.second;
        Texture2D texture;
        EXPECT_EQ(error_of([&] { load(texture, "external_image \"" + name + "\";"); }), error);
    }
}

TEST_F(Texture2DLoaderTest, RawDataIsCheckedAgainstTheStorage)
{
    // 5x2 RGB: rows of 15 bytes padded to 16 at the default alignment; the last row unpadded.
    std::string pixels(31, '\0');
    // Counts from 1, so the padding byte at index 15 holds 16 and would be noticed if it were
    // taken for a pixel.
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i + 1);
    auto statement = [](const std::string &bytes) {
        std::string text = "storage RGB 5 2; raw_data \"";
        for (char c : bytes) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", (unsigned char)c);
            text += escaped;
        }
        return text + "\";";
    };

    Texture2D exact;
    load(exact, statement(pixels));
    EXPECT_EQ(exact.get_width(), 5u);
    // The rows are bytes 0 to 14 and 16 to 30 of the input; the padding between them is dropped.
    EXPECT_EQ(texture_bytes(exact, 0, GL_RGB, 30), pixels.substr(0, 15) + pixels.substr(16, 15));

    Texture2D short_data;
    const std::string message =
        error_of([&] { load(short_data, statement(pixels.substr(0, 30))); });
    EXPECT_NE(message.find("Texture2D::Loader::raw_data"), std::string::npos) << message;
    EXPECT_FALSE(short_data.is_allocated(0));
}

// ---- asynchronous loading ----

TEST_F(Texture2DLoaderTest, AsyncLoaderSteps)
{
    Buffer outer(PIXEL_UNPACK_BUFFER);
    outer.data(16, nullptr);
    // The unpack buffer bound before the upload is bound again after it.
    for (const Buffer *bound : std::array<const Buffer *, 2>{nullptr, &outer}) {
        if (bound)
            bound->bind_to(PIXEL_UNPACK_BUFFER);
        Texture2D texture;
        IO::Memory io(bmp.data(), unsigned(bmp.size()));
        std::unique_ptr<Resource::AsyncLoader> loader(texture.load(io, nullptr));
        // Decoding and copying may run on any thread; mapping the buffer and uploading from it
        // need the one with the GL context.
        const bool expected_sync[] = {false, true, false, true};
        for (unsigned phase = 0; phase < 4; ++phase) {
            EXPECT_EQ(loader->needs_sync(), expected_sync[phase]) << phase;
            EXPECT_EQ(loader->process(), phase == 3) << phase;
        }
        // A finished loader does nothing more and goes on returning true.
        EXPECT_TRUE(loader->process());
        EXPECT_EQ(Buffer::current(PIXEL_UNPACK_BUFFER), bound);
        // Checks GL itself besides the record kept by Buffer.
        EXPECT_EQ(get_i(GL_PIXEL_UNPACK_BUFFER_BINDING),
                  bound ? static_cast<int>(bound->get_id()) : 0);
        // The read-back must not run with the test's own unpack buffer still bound.
        Buffer::unbind_from(PIXEL_UNPACK_BUFFER);
        EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, 18), bmp_3x2_rgb);
    }
}

TEST_F(Texture2DLoaderTest, ManagedTextureLoadsThroughTheManagersThread)
{
    ResourceManager manager;
    Texture2D texture(&manager);
    texture.set_filter(NEAREST);
    manager.set_resource_location(texture, files, "picture.bmp");
    // This bind only asks the manager for the data. The load runs in the background, so there is
    // no GL texture yet.
    texture.bind_to(0);
    EXPECT_EQ(texture.get_id(), 0u);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // tick moves the load along on this thread, which has the GL context, and the repeated bind
    // keeps the texture in use. The deadline turns a load that hangs into a failure.
    while (!manager.is_resource_loaded(texture) && std::chrono::steady_clock::now() < deadline) {
        manager.tick();
        texture.bind_to(0);
        Time::sleep(Time::msec);
    }
    ASSERT_TRUE(manager.is_resource_loaded(texture));
    // 3 x 2 texels of 3 bytes.
    EXPECT_EQ(manager.get_total_data_size(), 18u);
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, 18), bmp_3x2_rgb);
    EXPECT_EQ(Testing::texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // Unloaded and used again, it loads again into the same description.
    texture.unload();
    EXPECT_EQ(Texture::get_bound(0), nullptr);
    manager.set_async_loads(false);
    // unload was called on the texture directly, so the manager's entry is set by hand to match.
    // With asynchronous loads off, the next bind returns with the texture loaded and bound.
    manager.get_managed_resource(texture).state = ResourceManager::ResourceEntry::NOT_LOADED;
    texture.bind_to(0);
    EXPECT_EQ(Texture::get_bound(0), &texture);
    EXPECT_EQ(texture_bytes(texture, 0, GL_RGB, 18), bmp_3x2_rgb);
}

} // namespace
} // namespace Qor::GL
