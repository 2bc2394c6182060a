/*
 * Checks the primitive type names against the constants of the GL header, and the refusal of other
 * texts.
 */
#include "gl/primitivetype.h"
#include "gl/testing/parsetext.h"

#include <utility>

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

TEST(PrimitiveType, NamesReadAsTheGLValues)
{
    // The expected values come from the GL header, not from the enum under test, so a wrong number
    // in the enum shows up here.
    const std::pair<const char *, GLenum> cases[] = {{"POINTS", GL_POINTS},
                                                     {"LINES", GL_LINES},
                                                     {"LINE_LOOP", GL_LINE_LOOP},
                                                     {"LINE_STRIP", GL_LINE_STRIP},
                                                     {"TRIANGLES", GL_TRIANGLES},
                                                     {"TRIANGLE_STRIP", GL_TRIANGLE_STRIP},
                                                     {"TRIANGLE_FAN", GL_TRIANGLE_FAN},
                                                     {"QUADS", GL_QUADS},
                                                     {"QUAD_STRIP", GL_QUAD_STRIP}};
    for (const auto &[name, value] : cases)
        EXPECT_EQ(Testing::parse<PrimitiveType>(name), value) << name;
}

TEST(PrimitiveType, OtherTextsAreLexicalErrors)
{
    // Wrong case, a trailing space, an empty text and POLYGON, a GL mode that the enum leaves out,
    // must be refused.
    for (const char *text : {"quad_strip", "Triangles", "TRIANGLES ", "", "POLYGON"})
        Testing::expect_parse_error<PrimitiveType>(text, "PrimitiveType");
}

} // namespace
} // namespace Qor::GL
