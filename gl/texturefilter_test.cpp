/*
 * Checks that texture filters and wrap modes are read from their exact names, that other text is
 * refused with an error naming the type, and that the mipmapped filters are told apart from the
 * plain ones.
 */
#include "gl/texturefilter.h"
#include "gl/texturewrap.h"

#include "gl/testing/parsetext.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

TEST(TextureFilter, TextFormsAndMipmapping)
{
    const struct {
        const char *text;
        TextureFilter filter;
        bool mipmapped;
    } cases[] = {
        {"NEAREST", NEAREST, false},
        {"LINEAR", LINEAR, false},
        {"NEAREST_MIPMAP_NEAREST", NEAREST_MIPMAP_NEAREST, true},
        {"NEAREST_MIPMAP_LINEAR", NEAREST_MIPMAP_LINEAR, true},
        {"LINEAR_MIPMAP_NEAREST", LINEAR_MIPMAP_NEAREST, true},
        {"LINEAR_MIPMAP_LINEAR", LINEAR_MIPMAP_LINEAR, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parse<TextureFilter>(c.text), c.filter);
        EXPECT_EQ(is_mipmapped(c.filter), c.mipmapped) << c.text;
    }
    // The numbers do not follow the order of the enumerators: NEAREST_MIPMAP_LINEAR is 0x2702, so
    // the two are easy to swap.
    EXPECT_EQ(LINEAR_MIPMAP_NEAREST, 0x2701u);
    // "linear" is wrong in case alone, and "MIPMAP" is a mere part of valid names.
    for (const char *bad : {"linear", "MIPMAP", ""})
        expect_parse_error<TextureFilter>(bad, "TextureFilter");
}

TEST(TextureWrap, TextForms)
{
    EXPECT_EQ(parse<TextureWrap>("REPEAT"), REPEAT);
    EXPECT_EQ(parse<TextureWrap>("CLAMP_TO_EDGE"), CLAMP_TO_EDGE);
    EXPECT_EQ(parse<TextureWrap>("MIRRORED_REPEAT"), MIRRORED_REPEAT);
    // A prefix of CLAMP_TO_EDGE must not pass for the whole name.
    expect_parse_error<TextureWrap>("CLAMP", "TextureWrap");
}

} // namespace
} // namespace Qor::GL
