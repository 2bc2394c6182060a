/*
 * Compares the bloom of a single white pixel with the Gaussian computed on the CPU from the same
 * weights, and checks the limits of the settings and the template. The fixture creates input,
 * output and effect anew for each strength. The expected blur takes its weights from
 * Bloom::gaussian_factors, so these tests check the passes and the mixing, not the weights
 * themselves.
 */
#include "gl/postprocess/bloom.h"

#include "gl/postprocess/testpictures.h"
#include "gl/render/renderer.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

using Testing::Picture;

// One white pixel in the middle of a black picture, bloomed with a radius of 1 (taps -3 to 3).
class BloomOfOnePixel : public ::testing::Test {
protected:
    // Odd, so that there is a middle pixel, 7. The taps spread it over pixels 4 to 10, clear of
    // the borders, so reads beyond the edge do not matter.
    static constexpr unsigned size = 15;
    static constexpr unsigned middle = size / 2;

    Picture bloom(float strength)
    {
        Picture input(size, size);
        input.at(middle, middle) = {1, 1, 1, 1};
        const auto color = Testing::make_texture(input);
        const auto output = Testing::make_float_target(size, size);
        Bloom effect(size, size);
        effect.set_radius(1.0f);
        effect.set_strength(strength);
        Renderer renderer;
        output->get_framebuffer().bind();
        // The colour also stands in for the depth, which render ignores.
        effect.render(renderer, *color, *color);
        // What render pushed must be popped again when it returns.
        EXPECT_EQ(renderer.get_depth(), 0u);
        return Testing::read_picture(output->get_framebuffer());
    }

    // The separable Gaussian of the pixel, as the blur passes compute it.
    static float blurred(unsigned x, unsigned y)
    {
        static const std::vector<float> factors = Bloom::gaussian_factors(1.0f);
        const int half = static_cast<int>(factors.size() / 2);
        // The index of the tap that carries the white pixel to x: 3, the middle one, for x = 7,
        // and 0 for x = 4. For x = 3 it is -1, outside the weights, which counts as 0.
        const int dx = static_cast<int>(x) - static_cast<int>(middle) + half;
        const int dy = static_cast<int>(y) - static_cast<int>(middle) + half;
        const auto factor = [&](int i) {
            return i >= 0 && i < static_cast<int>(factors.size()) ? factors[i] : 0.0f;
        };
        return factor(dx) * factor(dy);
    }
};

TEST_F(BloomOfOnePixel, MixesTheGaussianInByStrength)
{
    for (float strength : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(strength);
        const Picture output = bloom(strength);
        for (unsigned y = 0; y < size; ++y) {
            for (unsigned x = 0; x < size; ++x) {
                const float original = x == middle && y == middle ? 1.0f : 0.0f;
                // At strength 0.5 the middle pixel keeps 0.5 and gains half of 0.399 squared,
                // about 0.58 in all.
                const float expected = original * (1 - strength) + blurred(x, y) * strength;
                // The blur pictures hold half floats.
                const float tolerance = strength == 0 ? 0.0f : 1e-3f;
                for (unsigned c = 0; c < 3; ++c)
                    ASSERT_NEAR(output.at(x, y)[c], expected, tolerance)
                        << "pixel " << x << ", " << y;
                ASSERT_EQ(output.at(x, y)[3], 1.0f) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST(BloomGL, RefusedSettingsKeepThePreviousOnes)
{
    Bloom bloom(8, 8);
    EXPECT_EQ(bloom.get_radius(), 2.0f);
    EXPECT_EQ(bloom.get_strength(), 0.2f);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // For 1e10 it is the upper limit that refuses: three times the radius is 3e10, beyond the
    // largest int.
    for (float radius : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity(), 1e10f}) {
        try {
            bloom.set_radius(radius);
            ADD_FAILURE() << "radius " << radius << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "Bloom::set_radius");
        }
    }
    for (float strength : {-0.01f, 1.01f, nan})
        EXPECT_THROW(bloom.set_strength(strength), std::invalid_argument) << strength;
    EXPECT_EQ(bloom.get_radius(), 2.0f);
    EXPECT_EQ(bloom.get_strength(), 0.2f);
    // Both ends of the range belong to it.
    bloom.set_strength(0);
    bloom.set_strength(1);
    EXPECT_EQ(bloom.get_strength(), 1.0f);
}

TEST(BloomGL, TemplateDividesThePipelineSize)
{
    Bloom::Template tmpl;
    tmpl.size_divisor = 2;
    // Three times 0.3 is below 1, so this blur has a single tap; such a radius is still taken.
    tmpl.radius = 0.3f;
    tmpl.strength = 0.7f;
    const std::unique_ptr<Bloom> bloom(tmpl.create(128, 72));
    EXPECT_EQ(bloom->get_width(), 64u);
    EXPECT_EQ(bloom->get_height(), 36u);
    EXPECT_EQ(bloom->get_radius(), 0.3f);
    EXPECT_EQ(bloom->get_strength(), 0.7f);

    // Assigned past the loader's check, so set_strength refuses it inside create.
    tmpl.strength = 2;
    EXPECT_THROW(delete tmpl.create(128, 72), std::invalid_argument);
}

} // namespace
} // namespace Qor::GL
