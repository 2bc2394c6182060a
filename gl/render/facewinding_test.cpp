/*
 * Tests that both names parse and that near misses are refused.
 */
#include "gl/render/facewinding.h"

#include "gl/testing/parsetext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

TEST(FaceWindingText, ExactNamesOnly)
{
    EXPECT_EQ(parse<FaceWinding>("CLOCKWISE"), CLOCKWISE);
    EXPECT_EQ(parse<FaceWinding>("COUNTERCLOCKWISE"), COUNTERCLOCKWISE);
    // The header spells the values as plain numbers without including GL, so they are compared
    // with GL's own constants here.
    EXPECT_EQ(static_cast<GLenum>(CLOCKWISE), static_cast<GLenum>(GL_CW));
    EXPECT_EQ(static_cast<GLenum>(COUNTERCLOCKWISE), static_cast<GLenum>(GL_CCW));
    for (const char *text : {"clockwise", "CW", "COUNTER_CLOCKWISE"})
        expect_parse_error<FaceWinding>(text, "FaceWinding");
}

} // namespace
} // namespace Qor::GL
