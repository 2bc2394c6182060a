/*
 * Checks the PixelFormat conversions, and the sizes and defaults of DataType, mostly against
 * tables with one row per format. Several functions are run on the same row, so that their answers
 * must also agree with each other. Which format 4-byte depth gets depends on the context's
 * extensions, so no expectation here relies on it.
 */
#include "gl/datatype.h"
#include "gl/pixelformat.h"

#include "gl/testing/parsetext.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

// Each unsized member must be readable by its own name.
TEST(PixelFormat, TextForms)
{
    const struct {
        const char *text;
        PixelFormat format;
    } cases[] = {
        {"STENCIL_INDEX", STENCIL_INDEX}, {"DEPTH_COMPONENT", DEPTH_COMPONENT},
        {"RED", RED},                     {"RG", RG},
        {"RGB", RGB},                     {"RGBA", RGBA},
        {"BGR", BGR},                     {"BGRA", BGRA},
        {"SRGB", SRGB},                   {"SRGB_ALPHA", SRGB_ALPHA},
        {"LUMINANCE", LUMINANCE},         {"LUMINANCE_ALPHA", LUMINANCE_ALPHA},
        {"SLUMINANCE", SLUMINANCE},       {"SLUMINANCE_ALPHA", SLUMINANCE_ALPHA},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse<PixelFormat>(c.text), c.format) << c.text;
    // The match is exact: another case, the name of a sized member or a space at either end is an
    // error.
    for (const char *bad : {"rgba", "RGBA8", "", " RGBA", "RGBA "})
        expect_parse_error<PixelFormat>(bad, "PixelFormat");
}

// The values go to GL unchanged, so they have to equal GL's own constants; a few from different
// groups are pinned here.
TEST(PixelFormat, GlValues)
{
    EXPECT_EQ(RGBA, 0x1908u);
    EXPECT_EQ(LUMINANCE8_ALPHA8, 0x8045u);
    EXPECT_EQ(DEPTH_COMPONENT32F, 0x8CACu);
    EXPECT_EQ(SLUMINANCE_ALPHA, 0x8C44u);
}

TEST(PixelFormat, FromGraphics)
{
    const struct {
        Graphics::PixelFormat image;
        // The client format follows the bytes in memory, the storage formats only the channels
        // kept. For BGRX that means reading BGRA but storing RGB, or SRGB when sRGB is asked for.
        PixelFormat client, storage, srgb_storage;
    } cases[] = {
        {Graphics::LUMINANCE, LUMINANCE, LUMINANCE, SLUMINANCE},
        {Graphics::LUMINANCE_ALPHA, LUMINANCE_ALPHA, LUMINANCE_ALPHA, SLUMINANCE_ALPHA},
        {Graphics::RGB, RGB, RGB, SRGB},
        {Graphics::RGBA, RGBA, RGBA, SRGB_ALPHA},
        {Graphics::RGBX, RGBA, RGB, SRGB},
        {Graphics::BGR, BGR, RGB, SRGB},
        {Graphics::BGRA, BGRA, RGBA, SRGB_ALPHA},
        {Graphics::BGRX, BGRA, RGB, SRGB},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pixelformat_from_graphics(c.image), c.client) << c.image;
        EXPECT_EQ(storage_pixelformat_from_graphics(c.image, false), c.storage) << c.image;
        EXPECT_EQ(storage_pixelformat_from_graphics(c.image, true), c.srgb_storage) << c.image;
    }
    // Neither value has a case in the switch. The storage function has no check of its own for
    // them and must pass on the exception of the client lookup.
    for (auto bad : {Graphics::COLOR_INDEX, Graphics::PixelFormat(9)}) {
        EXPECT_THROW(pixelformat_from_graphics(bad), std::invalid_argument);
        EXPECT_THROW(storage_pixelformat_from_graphics(bad, true), std::invalid_argument);
    }
}

// Every sized member with its unsized and base forms, component count and size.
TEST(PixelFormat, SizedForms)
{
    const struct {
        PixelFormat sized, unsized, base;
        unsigned count, size;
    } cases[] = {
        {DEPTH_COMPONENT16, DEPTH_COMPONENT, DEPTH_COMPONENT, 1, 2},
        {DEPTH_COMPONENT24, DEPTH_COMPONENT, DEPTH_COMPONENT, 1, 3},
        {DEPTH_COMPONENT32, DEPTH_COMPONENT, DEPTH_COMPONENT, 1, 4},
        {DEPTH_COMPONENT32F, DEPTH_COMPONENT, DEPTH_COMPONENT, 1, 4},
        {R8, RED, RED, 1, 1},
        {R16F, RED, RED, 1, 2},
        {R32F, RED, RED, 1, 4},
        {RG8, RG, RG, 2, 1},
        {RG16F, RG, RG, 2, 2},
        {RG32F, RG, RG, 2, 4},
        {RGB8, RGB, RGB, 3, 1},
        {RGB16F, RGB, RGB, 3, 2},
        {RGB32F, RGB, RGB, 3, 4},
        {RGBA8, RGBA, RGBA, 4, 1},
        {RGBA16F, RGBA, RGBA, 4, 2},
        {RGBA32F, RGBA, RGBA, 4, 4},
        {SRGB8, SRGB, RGB, 3, 1},
        {SRGB8_ALPHA8, SRGB_ALPHA, RGBA, 4, 1},
        {LUMINANCE8, LUMINANCE, LUMINANCE, 1, 1},
        {LUMINANCE8_ALPHA8, LUMINANCE_ALPHA, LUMINANCE_ALPHA, 2, 1},
        {SLUMINANCE8, SLUMINANCE, LUMINANCE, 1, 1},
        {SLUMINANCE8_ALPHA8, SLUMINANCE_ALPHA, LUMINANCE_ALPHA, 2, 1},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message by the format's numeric value, as the enum prints as
        // a number.
        SCOPED_TRACE(c.sized);
        EXPECT_EQ(get_unsized_pixelformat(c.sized), c.unsized);
        EXPECT_EQ(get_base_pixelformat(c.sized), c.base);
        EXPECT_EQ(get_component_count(c.sized), c.count);
        EXPECT_EQ(get_component_size(c.sized), c.size);
        // For RGBA16F this is 4 * 2 = 8 bytes, for DEPTH_COMPONENT24 it is 1 * 3 = 3.
        EXPECT_EQ(get_pixel_size(c.sized), c.count * c.size);
        // The unsized form must carry no size and must not be reduced any further.
        EXPECT_EQ(get_component_size(c.unsized), 0u);
        EXPECT_EQ(get_unsized_pixelformat(c.unsized), c.unsized);
        // Looking up the unsized form with the size should lead back to the row's format. The two
        // 4-byte depth formats share both keys, so the lookup can return only one of them.
        if (c.sized != DEPTH_COMPONENT32 && c.sized != DEPTH_COMPONENT32F) {
            EXPECT_EQ(get_sized_pixelformat(c.unsized, c.size), c.sized);
        }
    }
}

// With no size of their own, these formats count one byte per component, so the pixel size equals
// the component count. That includes BGR and BGRA, which have no sized members.
TEST(PixelFormat, UnsizedCountsAndSizes)
{
    const struct {
        PixelFormat format;
        unsigned count;
    } cases[] = {
        {STENCIL_INDEX, 1}, {DEPTH_COMPONENT, 1}, {RED, 1},        {LUMINANCE, 1},
        {SLUMINANCE, 1},    {RG, 2},              {LUMINANCE_ALPHA, 2}, {SLUMINANCE_ALPHA, 2},
        {RGB, 3},           {BGR, 3},             {SRGB, 3},       {RGBA, 4},
        {BGRA, 4},          {SRGB_ALPHA, 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(get_component_count(c.format), c.count) << c.format;
        EXPECT_EQ(get_pixel_size(c.format), c.count) << c.format;
    }
    // Neither value is a member, and get_pixel_size must throw as well instead of returning a size
    // made up from its 1-byte fallback.
    EXPECT_THROW(get_component_count(PixelFormat(0x1234)), std::invalid_argument);
    EXPECT_THROW(get_pixel_size(PixelFormat(0)), std::invalid_argument);
}

TEST(PixelFormat, SrgbAndBaseForms)
{
    // Unsized formats pair with unsized ones and sized with sized ones, as the conversion must not
    // change the component size.
    const struct {
        PixelFormat linear, srgb;
    } pairs[] = {
        {RGB, SRGB},
        {RGBA, SRGB_ALPHA},
        {LUMINANCE, SLUMINANCE},
        {LUMINANCE_ALPHA, SLUMINANCE_ALPHA},
        {RGB8, SRGB8},
        {RGBA8, SRGB8_ALPHA8},
        {LUMINANCE8, SLUMINANCE8},
        {LUMINANCE8_ALPHA8, SLUMINANCE8_ALPHA8},
    };
    for (const auto &p : pairs) {
        EXPECT_EQ(get_srgb_pixelformat(p.linear), p.srgb) << p.linear;
        // Both members of a pair must meet in one base form: SRGB8 goes through SRGB to RGB, and
        // RGB8 gets to RGB directly.
        EXPECT_EQ(get_base_pixelformat(p.srgb), get_base_pixelformat(p.linear)) << p.srgb;
    }
    // SRGB is converted already, and the others have no case in the conversion; none of them may
    // raise an error.
    for (PixelFormat unchanged : {SRGB, RED, BGRA, RGBA16F, DEPTH_COMPONENT})
        EXPECT_EQ(get_srgb_pixelformat(unchanged), unchanged) << unchanged;
}

TEST(PixelFormat, SizedLookupErrors)
{
    EXPECT_EQ(get_sized_pixelformat(SRGB, 1), SRGB8);
    // The old component size must not matter: RGBA8 is reduced to RGBA before the 4-byte column is
    // read.
    EXPECT_EQ(get_sized_pixelformat(RGBA8, 4), RGBA32F);
    EXPECT_EQ(get_sized_pixelformat(SLUMINANCE_ALPHA, 1), SLUMINANCE8_ALPHA8);
    EXPECT_EQ(get_default_sized_pixelformat(RGB), RGB8);
    EXPECT_EQ(get_default_sized_pixelformat(SRGB_ALPHA), SRGB8_ALPHA8);
    EXPECT_EQ(get_default_sized_pixelformat(LUMINANCE_ALPHA), LUMINANCE8_ALPHA8);
    // These fail for three reasons. Sizes 0 and 5 are out of range; SRGB with 2, RED with 3 or
    // RGB8 with 3 hit an empty column; BGR, BGRA, STENCIL_INDEX and the value 0 have no row of
    // columns at all.
    const struct {
        PixelFormat format;
        unsigned size;
    } refused[] = {
        {SRGB, 2},  {DEPTH_COMPONENT, 1}, {RED, 3},           {LUMINANCE, 4}, {BGR, 1},
        {BGRA, 1},  {STENCIL_INDEX, 1},   {RGBA, 0},          {RGBA, 5},      {RED, 5},
        {RGB8, 3},  {PixelFormat(0), 1},
    };
    for (const auto &r : refused)
        EXPECT_THROW(get_sized_pixelformat(r.format, r.size), std::invalid_argument)
            << r.format << " size " << r.size;
    // The default asks for 1-byte components here, which these formats lack, so the exception
    // comes from the sized lookup.
    for (PixelFormat f : {BGR, BGRA, STENCIL_INDEX})
        EXPECT_THROW(get_default_sized_pixelformat(f), std::invalid_argument) << f;
}

// A packed type counts as one unit: UNSIGNED_INT_24_8 takes 4 bytes for its depth and stencil
// together, not 4 for each part.
TEST(DataType, SizesAndDefaults)
{
    const struct {
        const char *text;
        DataType type;
        unsigned size;
    } cases[] = {
        {"BYTE", BYTE, 1},   {"UNSIGNED_BYTE", UNSIGNED_BYTE, 1}, {"SHORT", SHORT, 2},
        {"UNSIGNED_SHORT", UNSIGNED_SHORT, 2}, {"INT", INT, 4},   {"UNSIGNED_INT", UNSIGNED_INT, 4},
        {"FLOAT", FLOAT, 4}, {"HALF_FLOAT", HALF_FLOAT, 2}, {"UNSIGNED_INT_24_8", UNSIGNED_INT_24_8, 4},
        {"UNSIGNED_INT_10F_11F_11F_REV", UNSIGNED_INT_10F_11F_11F_REV, 4},
        {"UNSIGNED_INT_2_10_10_10_REV", UNSIGNED_INT_2_10_10_10_REV, 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse<DataType>(c.text), c.type);
        EXPECT_EQ(get_type_size(c.type), c.size) << c.text;
    }
    EXPECT_EQ(FLOAT, 0x1406u);
    EXPECT_THROW(get_type_size(DataType(0)), std::invalid_argument);
    for (const char *bad : {"float", "DOUBLE", ""})
        expect_parse_error<DataType>(bad, "DataType");

    // The default type depends on the format being depth, not on its size or on whether it stores
    // floats: 3-byte and float depth also get UNSIGNED_SHORT.
    for (PixelFormat depth : {DEPTH_COMPONENT, DEPTH_COMPONENT24, DEPTH_COMPONENT32F})
        EXPECT_EQ(get_default_data_type(depth), UNSIGNED_SHORT) << depth;
    // Everything that is not depth gets bytes, even RG16F with its 2-byte components.
    for (PixelFormat colour : {RGBA, SRGB8, LUMINANCE8, RG16F, STENCIL_INDEX})
        EXPECT_EQ(get_default_data_type(colour), UNSIGNED_BYTE) << colour;
}

} // namespace
} // namespace Qor::GL
