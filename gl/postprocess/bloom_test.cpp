/*
 * Checks the weights that Bloom::gaussian_factors returns, by their shape over a range of radii
 * and by value at radius 2, and the radii it refuses. The last test feeds text to the template's
 * loader and reads the fields back. No Bloom object is made.
 */
#include "gl/postprocess/bloom.h"

#include "gl/testing/loadtext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace Qor::GL {
namespace {

TEST(BloomFactors, HalfWidthIsThreeRadiiTruncatedAndCapped)
{
    struct Case {
        float radius;
        unsigned half_width;
    };
    // Three times 3.3 is 9.9, truncated to 9, and larger radii stay at that cap. 7e8 gives 2.1e9,
    // still below 2^31, and has to be capped, not refused.
    for (const Case &c : {Case{0.3f, 0}, Case{1.0f, 3}, Case{2.0f, 6}, Case{3.0f, 9},
                          Case{3.3f, 9}, Case{1e6f, 9}, Case{7e8f, 9}}) {
        SCOPED_TRACE(c.radius);
        const std::vector<float> factors = Bloom::gaussian_factors(c.radius);
        ASSERT_EQ(factors.size(), 2 * c.half_width + 1);
        EXPECT_NEAR(std::accumulate(factors.begin(), factors.end(), 0.0f), 1.0f, 1e-6f);
        // Each weight equals its mirror image and does not exceed its neighbour nearer the centre;
        // i + 1 reaches the centre at most.
        for (unsigned i = 0; i < c.half_width; ++i) {
            EXPECT_EQ(factors[i], factors[factors.size() - 1 - i]);
            EXPECT_LE(factors[i], factors[i + 1]);
        }
    }
}

TEST(BloomFactors, DefaultRadiusGivesTheGaussian)
{
    const float expected[] = {0.0022f, 0.0088f, 0.0270f, 0.0648f, 0.1211f, 0.1762f, 0.1997f,
                              0.1762f, 0.1211f, 0.0648f, 0.0270f, 0.0088f, 0.0022f};
    const std::vector<float> factors = Bloom::gaussian_factors(2.0f);
    ASSERT_EQ(factors.size(), std::size(expected));
    // The table has four decimals, so the tolerance is half a unit of the last one.
    for (unsigned i = 0; i < factors.size(); ++i)
        EXPECT_NEAR(factors[i], expected[i], 5e-5f) << "factor " << i;
    EXPECT_EQ(Bloom::gaussian_factors(0.3f), std::vector<float>{1.0f});
}

// Below a third of a texel the blur has one tap, whatever the radius: also where the
// Gaussian's spread underflows to 0.
TEST(BloomFactors, RadiiTooSmallToBlurGiveTheIdentity)
{
    for (float radius : {0.3f, 1e-20f, 1e-30f, std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(radius);
        EXPECT_EQ(Bloom::gaussian_factors(radius), std::vector<float>{1.0f});
    }
}

TEST(BloomFactors, RefusesRadiiWithoutAHalfWidth)
{
    for (float radius : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 1e9f}) {
        SCOPED_TRACE(radius);
        EXPECT_THAT([radius] { Bloom::gaussian_factors(radius); },
                    testing::ThrowsMessage<std::invalid_argument>(
                        testing::StrEq("Bloom::gaussian_factors")));
    }
}

TEST(BloomTemplate, LoadsItsParameters)
{
    Bloom::Template tmpl;
    Testing::load_text(Bloom::Template::Loader(tmpl), "size_divisor 2;");
    EXPECT_EQ(tmpl.size_divisor, 2u);
    EXPECT_EQ(tmpl.radius, 2.0f);
    EXPECT_EQ(tmpl.strength, 0.2f);

    // Goes into the same tmpl, so the defaults had to be checked before this text replaces them.
    Testing::load_text(Bloom::Template::Loader(tmpl), "strength 0.5; radius 3;");
    EXPECT_EQ(tmpl.radius, 3.0f);
    EXPECT_EQ(tmpl.strength, 0.5f);
}

} // namespace
} // namespace Qor::GL
