#include "gl/render/facewinding.h"

#include "gl/testing/parsetext.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using Testing::expect_parse_error;
using Testing::parse;

TEST(FaceWindingText, ExactNamesOnly)
{
    EXPECT_EQ(parse<FaceWinding>("CLOCKWISE"), CLOCKWISE);
    EXPECT_EQ(parse<FaceWinding>("COUNTERCLOCKWISE"), COUNTERCLOCKWISE);
    EXPECT_EQ(CLOCKWISE, 0x900);
    for (const char *text : {"clockwise", "CW", "COUNTER_CLOCKWISE"})
        expect_parse_error<FaceWinding>(text, "FaceWinding");
}

} // namespace
} // namespace Qor::GL
