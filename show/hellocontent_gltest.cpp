#include "show/hellocontent.h"

#include "show/testitems.h"

#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;

using Testing::black;
using Testing::white;

class HelloContentTest : public testing::Test {
protected:
    Testing::ContentItems items;
    Testing::ContentScreen screen{items};
};

TEST_F(HelloContentTest, PrintsTwoRowsPerIterationColumnByColumn)
{
    HelloContent hello(items);
    // Iteration 11 prints the 23rd and 24th output lines: the top of the second column.
    screen.frame(hello, {{0, 10}, {0, 11}, {0, 12}, {11, 10}, {11, 12}, {0, 3}});
    const struct {
        int x, y;
        Rgb color;
    } cases[] = {
        // "Hello", 16 pixels per glyph from the top left, then the name a row below.
        {2, 358, white}, {78, 345, white}, {82, 350, black},
        {2, 330, white}, {110, 342, white}, {114, 335, black},
        {162, 358, white}, {238, 345, white}, {242, 350, black},
        // No third row from line 12 (in either column), nothing from the preamble.
        {2, 318, black}, {162, 330, black},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Testing::pixel(screen.content(), c.x, c.y), c.color) << c.x << ", " << c.y;
}

TEST_F(HelloContentTest, LingersOnThePreamble)
{
    const HelloContent hello(items);
    const struct {
        unsigned iteration, line;
        float beats;
    } cases[] = {
        {0, 0, 1.0f}, {0, 1, 2.0f}, {0, 9, 2.0f}, {0, 10, 1.0f}, {10, 11, 0.38554329f}, {0, 20, 1.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(hello.step_duration(c.iteration, c.line), c.beats) << c.line;
}

} // namespace
} // namespace Qor::Show
