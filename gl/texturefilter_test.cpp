#include "gl/texturefilter.h"
#include "gl/texturewrap.h"

#include "strings/fmt.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::GL {
namespace {

template <typename E>
E parse(const std::string &text)
{
    E value{};
    LexicalConverter(text, Fmt()) >> value;
    return value;
}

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
    EXPECT_EQ(LINEAR_MIPMAP_NEAREST, 0x2701u);
    for (const char *bad : {"linear", "MIPMAP", ""}) {
        try {
            parse<TextureFilter>(bad);
            ADD_FAILURE() << bad;
        } catch (const lexical_error &e) {
            EXPECT_EQ(e.what(), "conversion of '" + std::string(bad) + "' to TextureFilter");
        }
    }
}

TEST(TextureWrap, TextForms)
{
    EXPECT_EQ(parse<TextureWrap>("REPEAT"), REPEAT);
    EXPECT_EQ(parse<TextureWrap>("CLAMP_TO_EDGE"), CLAMP_TO_EDGE);
    EXPECT_EQ(parse<TextureWrap>("MIRRORED_REPEAT"), MIRRORED_REPEAT);
    try {
        parse<TextureWrap>("CLAMP");
        ADD_FAILURE();
    } catch (const lexical_error &e) {
        EXPECT_STREQ(e.what(), "conversion of 'CLAMP' to TextureWrap");
    }
}

} // namespace
} // namespace Qor::GL
