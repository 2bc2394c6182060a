#include "gl/render/blendfactor.h"

#include "gl/testing/parsetext.h"
#include "strings/lexicalconverter.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

std::string text_of(BlendFactor factor)
{
    LexicalConverter conv{Fmt()};
    conv << factor;
    return conv.get();
}

TEST(BlendFactorText, RoundTrips)
{
    const struct {
        const char *text;
        BlendFactor factor;
    } cases[] = {
        {"ZERO", ZERO},
        {"ONE", ONE},
        {"SRC_COLOR", SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", ONE_MINUS_SRC_COLOR},
        {"SRC_ALPHA", SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", ONE_MINUS_SRC_ALPHA},
        {"DST_ALPHA", DST_ALPHA},
        {"ONE_MINUS_DST_ALPHA", ONE_MINUS_DST_ALPHA},
        {"DST_COLOR", DST_COLOR},
        {"ONE_MINUS_DST_COLOR", ONE_MINUS_DST_COLOR},
        {"CONSTANT_COLOR", CONSTANT_COLOR},
        {"ONE_MINUS_CONSTANT_COLOR", ONE_MINUS_CONSTANT_COLOR},
        {"CONSTANT_ALPHA", CONSTANT_ALPHA},
        {"ONE_MINUS_CONSTANT_ALPHA", ONE_MINUS_CONSTANT_ALPHA},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(text_of(c.factor), c.text);
        EXPECT_EQ(parse<BlendFactor>(c.text), c.factor) << c.text;
    }
    EXPECT_EQ(ONE, 1);
    EXPECT_EQ(ONE_MINUS_CONSTANT_ALPHA, 0x8004);
}

TEST(BlendFactorText, OtherValuesAndTexts)
{
    // GL_SRC_ALPHA_SATURATE has no name.
    EXPECT_EQ(text_of(static_cast<BlendFactor>(0x308)), "BlendFactor(0x308)");
    for (const char *text : {"one", "ONE ", "SRC_ALPHA_SATURATE", ""})
        expect_parse_error<BlendFactor>(text, "BlendFactor");
}

} // namespace
} // namespace Qor::GL
