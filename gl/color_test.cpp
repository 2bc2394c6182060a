#include "gl/color.h"

#include <gtest/gtest.h>

#include <limits>

namespace Qor::GL {
namespace {

TEST(Color, Construction)
{
    EXPECT_EQ(Color(0.5f, 0.25f, 1), Color(0.5f, 0.25f, 1, 1));
    const Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.a, 0.4f);
}

TEST(Color, ChannelToByte)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float channel;
        unsigned byte;
    } cases[] = {
        {1, 255}, {0, 0}, {0.5f, 127}, {0.999f, 254},
        // Out of [0, 1]: the low eight bits, no clamping.
        {2, 254}, {-1.0f / 255, 255}, {-0.001f, 0},
        // Out of the int range and NaN: defined, not undefined behaviour.
        {1e30f, 255}, {inf, 255}, {-1e30f, 0}, {-inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Color::to_byte(c.channel), c.byte) << c.channel;
}

} // namespace
} // namespace Qor::GL
