/*
 * Runs ColorCurve on a real GL context and compares the pixels it draws with values worked out on
 * the CPU. apply() turns a list of colours into a picture one texel high, draws the effect into a
 * float target and reads that back, so output.at(i, 0) belongs to patch i. lookup() models the
 * filtered curve texture for inputs that fall between two entries. The last two tests draw
 * nothing: they check through the getters that refused values leave the old settings in force and
 * that a template hands its fields to the effect.
 */
#include "gl/postprocess/colorcurve.h"

#include "gl/postprocess/testpictures.h"
#include "gl/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::Picture;
using Testing::Rgba;

// The effect applied to a row of patches, read back as floats.
Picture apply(ColorCurve &curve, const std::vector<Rgba> &patches)
{
    // The colour texture also stands in for the depth, which the effect does not read.
    Picture input(static_cast<unsigned>(patches.size()), 1);
    input.pixels = patches;
    const auto color = Testing::make_texture(input);
    const auto output = Testing::make_float_target(input.width, 1);
    Renderer renderer;
    // render() draws into whatever is bound, so the target has to be bound first.
    output->get_framebuffer().bind();
    curve.render(renderer, *color, *color);
    // The effect must pop the renderer state it pushed.
    EXPECT_EQ(renderer.get_depth(), 0u);
    return Testing::read_picture(output->get_framebuffer());
}

// What the shader's lookup of x gives: byte v reads entry v, the curve filtered linearly
// between them.
float lookup(const ColorCurve::Curve &curve, float x)
{
    const float position = std::clamp(x * 255.0f, 0.0f, 255.0f);
    // Capped at 254 so that i + 1 stays in the table: x = 1 gives i = 254 and f = 1, which is
    // entry 255 alone. x = 0.5 gives 127.5, the mean of entries 127 and 128.
    const unsigned i = std::min(static_cast<unsigned>(position), 254u);
    const float f = position - static_cast<float>(i);
    return (curve[i] * (1 - f) + curve[i + 1] * f) / 255.0f;
}

TEST(ColorCurveGL, WhiteStaysWhiteAndNothingTurnsNaN)
{
    const std::vector<Rgba> patches = {
        {0, 0, 0, 1}, {1, 1, 1, 1}, {4, 4, 4, 0.5f}, {3, 0.5f, 0, 1}, {0.25f, 0.25f, 0.25f, 1}};
    // With 0.4 the response is (x + 0.217)^0.4 - 0.543. It takes 1 to about 0.54, so plain white
    // is expected to stay 1 only at response 1; it takes 4 to about 1.24, which clips to 1 at
    // both.
    for (float response : {1.0f, 0.4f}) {
        SCOPED_TRACE(response);
        ColorCurve curve;
        curve.set_brightness_response(response);
        const Picture output = apply(curve, patches);
        EXPECT_FALSE(output.has_nan());
        for (unsigned c = 0; c < 3; ++c) {
            EXPECT_EQ(output.at(0, 0)[c], 0.0f) << "black, component " << c;
            EXPECT_EQ(output.at(2, 0)[c], 1.0f) << "bright white, component " << c;
            if (response == 1.0f) {
                EXPECT_EQ(output.at(1, 0)[c], 1.0f) << "white, component " << c;
            }
        }
        // Alpha passes through, untouched by exposure, response and curve.
        EXPECT_EQ(output.at(2, 0)[3], 0.5f);
        // Too bright for its hue: shifted towards white, brightest channel at 1.
        EXPECT_EQ(output.at(3, 0)[0], 1.0f);
        // Blue was 0 in the input, so anything here comes from the shift.
        EXPECT_GT(output.at(3, 0)[2], 0.0f);
    }
}

TEST(ColorCurveGL, ExposureThenCurve)
{
    // exposed is input times 2 to the power of exposure_adjust, the value that should reach the
    // curve: 0.5 at -1 stop gives 0.25.
    struct Case {
        const char *name;
        std::function<void(ColorCurve &)> set_curve;
        float exposure_adjust;
        float input;
        float exposed;
    };
    const Case cases[] = {
        {"linear", [](ColorCurve &c) { c.set_linear(); }, 1.0f, 0.25f, 0.5f},
        {"srgb", [](ColorCurve &c) { c.set_srgb(); }, 0.0f, 0.25f, 0.25f},
        {"gamma", [](ColorCurve &c) { c.set_gamma(2.2f); }, -1.0f, 0.5f, 0.25f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ColorCurve curve;
        // At 1 the response is the identity, which leaves only exposure and curve to test.
        curve.set_brightness_response(1.0f);
        curve.set_exposure_adjust(c.exposure_adjust);
        c.set_curve(curve);
        const Picture output = apply(curve, {{c.input, c.input, c.input, 1}});
        const float expected = lookup(curve.get_curve(), c.exposed);
        // Filtering an 8-bit texture may round to the next step.
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(output.at(0, 0)[i], expected, 1.5f / 255) << "component " << i;
    }
}

TEST(ColorCurveGL, EachByteReadsItsOwnEntry)
{
    // Texel centres lie at (v + 0.5) / 256, not at v / 255. Sampling byte 1 at 1 / 255 would land
    // about halfway between entries 0 and 1, and in the sRGB curve, where these are 0 and 13, give
    // about 7.
    const struct {
        const char *name;
        std::function<void(ColorCurve &)> set_curve;
    } cases[] = {
        {"srgb", [](ColorCurve &c) { c.set_srgb(); }},
        {"gamma 2.2", [](ColorCurve &c) { c.set_gamma(2.2f); }},
    };
    // The darkest levels, where the curves are steepest, and both ends.
    const unsigned levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 128, 254, 255};
    std::vector<Rgba> patches;
    for (unsigned level : levels) {
        const float v = static_cast<float>(level) / 255.0f;
        patches.push_back({v, v, v, 1});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ColorCurve curve;
        curve.set_brightness_response(1.0f);
        c.set_curve(curve);
        const Picture output = apply(curve, std::as_const(patches));
        for (unsigned i = 0; i < std::size(levels); ++i) {
            const float expected = static_cast<float>(curve.get_curve()[levels[i]]) / 255.0f;
            // Half a step is tight enough to tell an entry from any other value.
            EXPECT_NEAR(output.at(i, 0)[0], expected, 0.5f / 255) << "level " << levels[i];
        }
    }
}

TEST(ColorCurveGL, RefusedSettingsKeepThePreviousOnes)
{
    // The getters first show what the constructor set. Valid settings follow before each group of
    // refused ones except the brightness response, which keeps the constructor's 0.4.
    ColorCurve curve;
    EXPECT_EQ(curve.get_exposure_adjust(), 0.0f);
    EXPECT_EQ(curve.get_brightness_response(), 0.4f);
    EXPECT_EQ(curve.get_curve(), ColorCurve::linear_curve());
    curve.set_gamma(2.2f);
    for (float g : {0.09f, 10.01f}) {
        try {
            curve.set_gamma(g);
            // Reached only if the setter did not throw.
            ADD_FAILURE() << "gamma " << g << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "ColorCurve::set_gamma");
        }
    }
    for (float b : {0.0f, 1.0001f}) {
        try {
            curve.set_brightness_response(b);
            ADD_FAILURE() << "brightness response " << b << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "ColorCurve::set_brightness_response");
        }
    }
    curve.set_exposure_adjust(1);
    // 128 is the smallest whole number of stops whose factor overflows a float.
    for (float adjust : {128.0f, 200.0f, std::nanf("")}) {
        try {
            curve.set_exposure_adjust(adjust);
            ADD_FAILURE() << "exposure adjust " << adjust << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "ColorCurve::set_exposure_adjust");
        }
    }
    EXPECT_EQ(curve.get_exposure_adjust(), 1.0f);
    EXPECT_EQ(curve.get_curve(), ColorCurve::gamma_curve(2.2f));
    EXPECT_EQ(curve.get_brightness_response(), 0.4f);
    curve.set_inverse_brightness_response(2.0f);
    EXPECT_EQ(curve.get_brightness_response(), 0.5f);
}

TEST(ColorCurveGL, TemplateAppliesItsSettings)
{
    ColorCurve::Template tmpl;
    tmpl.exposure_adjust = 1;
    const std::unique_ptr<ColorCurve> plain(tmpl.create(640, 360));
    EXPECT_EQ(plain->get_exposure_adjust(), 1.0f);
    EXPECT_EQ(plain->get_brightness_response(), 0.4f);
    EXPECT_EQ(plain->get_curve(), ColorCurve::linear_curve());

    // 20 is outside the range of set_gamma, but create() does not look at gamma while srgb is set.
    // Once srgb is off, the same field makes it throw.
    tmpl.gamma = 20;
    tmpl.srgb = true;
    const std::unique_ptr<ColorCurve> srgb(tmpl.create(640, 360));
    EXPECT_EQ(srgb->get_curve(), ColorCurve::srgb_curve());
    tmpl.srgb = false;
    // The delete matters only if create() returns after all: the curve is then freed while the
    // test fails.
    EXPECT_THROW(delete tmpl.create(640, 360), std::invalid_argument);
}

} // namespace
} // namespace Qor::GL
