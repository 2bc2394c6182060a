/*
 * Checks the text conversions of BlendFactor in both directions. The first test sends each name
 * through parsing and back to text, and the second covers a value without a name and texts that
 * must be refused.
 */
#include "gl/render/blendfactor.h"

#include "gl/testing/parsetext.h"
#include "strings/lexicalconverter.h"

#include <gtest/gtest.h>

#include <string>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

// A fresh converter for each call keeps one factor's text from mixing with another's.
std::string text_of(BlendFactor factor)
{
    LexicalConverter conv{Fmt()};
    conv << factor;
    return conv.get();
}

// The names against GL's own values.
TEST(BlendFactorText, RoundTrips)
{
    // The values come from the GL header rather than from the enum, so a mistyped enum constant
    // fails here even when its name survives the round trip.
    const struct {
        const char *text;
        GLenum value;
    } cases[] = {
        {"ZERO", GL_ZERO},
        {"ONE", GL_ONE},
        {"SRC_COLOR", GL_SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
        {"SRC_ALPHA", GL_SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
        {"DST_ALPHA", GL_DST_ALPHA},
        {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
        {"DST_COLOR", GL_DST_COLOR},
        {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
        {"CONSTANT_COLOR", GL_CONSTANT_COLOR},
        {"ONE_MINUS_CONSTANT_COLOR", GL_ONE_MINUS_CONSTANT_COLOR},
        {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
        {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
    };
    for (const auto &c : cases) {
        const BlendFactor factor = parse<BlendFactor>(c.text);
        EXPECT_EQ(static_cast<GLenum>(factor), c.value) << c.text;
        // Printing the parsed factor, not the table's value, closes the round trip.
        EXPECT_EQ(text_of(factor), c.text);
    }
}

TEST(BlendFactorText, OtherValuesAndTexts)
{
    // GL_SRC_ALPHA_SATURATE has no name.
    EXPECT_EQ(text_of(static_cast<BlendFactor>(0x308)), "BlendFactor(0x308)");
    // Among these are a wrong case, a trailing blank and a GL name that the table leaves out.
    for (const char *text : {"one", "ONE ", "SRC_ALPHA_SATURATE", ""})
        expect_parse_error<BlendFactor>(text, "BlendFactor");
}

} // namespace
} // namespace Qor::GL
