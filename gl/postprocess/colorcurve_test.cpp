/*
 * Checks the parts of ColorCurve that work on plain numbers: the static functions behind the
 * response and the curve tables, and the template's text loader. Since no ColorCurve object is
 * made, nothing is drawn here. The numbers come from the formulas, with rounding to the nearest
 * byte for the tables.
 */
#include "gl/postprocess/colorcurve.h"

#include "gl/testing/expectnear.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace Qor::GL {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(ColorCurveResponse, KeepsBlackAndASlopeOfOne)
{
    Testing::expect_near(ColorCurve::brightness_response_terms(0.4f),
                         LinAl::Vector3(0.4f, 0.21715f, 0.54288f));
    EXPECT_EQ(ColorCurve::brightness_response_terms(1.0f), LinAl::Vector3(1, 0, 0));
    for (float b : {0.2f, 0.4f, 0.8f}) {
        const LinAl::Vector3 t = ColorCurve::brightness_response_terms(b);
        // The response as the terms define it: t holds b, c and d in x, y and z.
        const auto f = [&](float x) { return std::pow(x + t.y(), t.x()) - t.z(); };
        EXPECT_NEAR(f(0.0f), 0.0f, 1e-6f) << b;
        // The step of 1e-3 is not infinitely small, so the quotient falls short of 1 by the
        // curve's bend, most at b = 0.2 with about 0.003; the tolerance covers that.
        EXPECT_NEAR((f(1e-3f) - f(0.0f)) / 1e-3f, 1.0f, 2e-2f) << b;
    }
    for (float b : {0.0f, -0.5f, 1.0001f, nan})
        EXPECT_THROW(ColorCurve::brightness_response_terms(b), std::invalid_argument) << b;
}

TEST(ColorCurveTables, GammaAndSrgbEntries)
{
    EXPECT_EQ(ColorCurve::gamma_curve(1.0f), ColorCurve::linear_curve());
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ(ColorCurve::linear_curve()[i], i);

    struct Case {
        ColorCurve::Curve curve;
        std::map<unsigned, unsigned> entries;
    };
    // Entry 1 at gamma 2.2 comes to 20.54, so 21 also shows that entries are rounded, not
    // truncated.
    const Case cases[] = {
        {ColorCurve::gamma_curve(2.2f), {{0, 0}, {1, 21}, {64, 136}, {128, 186}, {255, 255}}},
        {ColorCurve::srgb_curve(),
         {{0, 0}, {1, 13}, {2, 22}, {10, 56}, {64, 137}, {128, 188}, {200, 229}, {255, 255}}},
    };
    for (const Case &c : cases) {
        for (auto [index, value] : c.entries)
            EXPECT_EQ(c.curve[index], value) << "entry " << index;
    }
}

TEST(ColorCurveTables, GammaBounds)
{
    // Both bounds belong to the range, 0.1f as the float next to 0.1.
    for (float g : {0.1f, 10.0f})
        EXPECT_NO_THROW(ColorCurve::gamma_curve(g)) << g;
    for (float g : {0.09f, 10.01f, 0.0f, nan})
        EXPECT_THROW(ColorCurve::gamma_curve(g), std::invalid_argument) << g;
}

TEST(ColorCurveTemplate, LaterOfGammaAndSrgbDecides)
{
    struct Case {
        std::string text;
        bool srgb;
    };
    // gamma is 2.2 in both cases: srgb overrides it without erasing it.
    for (const Case &c : {Case{"srgb; gamma 2.2;", false}, Case{"gamma 2.2; srgb;", true}}) {
        ColorCurve::Template tmpl;
        Testing::load_text(ColorCurve::Template::Loader(tmpl), c.text);
        EXPECT_EQ(tmpl.srgb, c.srgb) << c.text;
        EXPECT_EQ(tmpl.gamma, 2.2f) << c.text;
    }

    ColorCurve::Template tmpl;
    // size_divisor belongs to the base template, whose statements must still be known to this
    // loader.
    Testing::load_text(ColorCurve::Template::Loader(tmpl),
                       "exposure_adjust 1; brightness_response 0.5; size_divisor 3;");
    EXPECT_EQ(tmpl.exposure_adjust, 1.0f);
    EXPECT_EQ(tmpl.brightness_response, 0.5f);
    EXPECT_EQ(tmpl.gamma, 1.0f);
    EXPECT_FALSE(tmpl.srgb);
    EXPECT_EQ(tmpl.size_divisor, 3u);
}

// Its power of two must be a finite float, or the picture turns white.
TEST(ColorCurveTemplate, ExposureIsCheckedAtItsLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // The refused statement stands on the second line of the text, hence test:2.
    const std::string refused = "test:2: std::invalid_argument (ColorCurve::set_exposure_adjust)";
    for (const Case &c :
         {Case{"127.9", ""}, Case{"-200", ""}, Case{"128", refused}, Case{"200", refused}}) {
        ColorCurve::Template tmpl;
        EXPECT_EQ(Testing::load_error(ColorCurve::Template::Loader(tmpl),
                                      "exposure_adjust 1;\nexposure_adjust " + c.text + ";"),
                  c.error)
            << c.text;
        // After a refusal the field keeps the 1 from the first line. -200 is taken, as its power
        // underflows to 0, which is finite.
        EXPECT_EQ(tmpl.exposure_adjust, c.error.empty() ? std::stof(c.text) : 1.0f) << c.text;
    }
}

} // namespace
} // namespace Qor::GL
