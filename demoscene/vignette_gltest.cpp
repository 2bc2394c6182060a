/*
 * Compares the vignette effect with the optics it stands for: the uniforms it hands to its shader,
 * the values its setters refuse, and the pixels it draws. The uniforms are read back from the
 * effect's shader data, while the pixels are held against a separate double-precision calculation
 * of the same lens. The last test goes the whole way from pipeline text through a template to a
 * built pipeline.
 */
#include "demoscene/vignette.h"

#include "demoscene/testeffects.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinebuilder.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/testing/loadtext.h"
#include "gl/postprocess/testpictures.h"
#include "gl/render/renderer.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DemoScene {
namespace {

using GL::Testing::Picture;

// The cast is to a reference, so a uniform of another type or number of components throws
// std::bad_cast instead of being read with the wrong length.
template <unsigned N>
std::vector<float> uniform_values(const Vignette &vignette, const std::string &name)
{
    const float *values = dynamic_cast<const GL::UniformVector<float, N> &>(
                              vignette.get_shader_data().get_uniform(name))
                              .get_value();
    return std::vector<float>(values, values + N);
}

float natural_value(const Vignette &vignette)
{
    return dynamic_cast<const GL::UniformScalar<float> &>(
               vignette.get_shader_data().get_uniform("natural"))
        .get_value();
}

// What the vignette leaves of the brightness at distance r from the centre, by the geometry of
// the lens: the share of the aperture disc (radius b, centre a away) that the barrel leaves
// open, times the cos^4 falloff that reaches 2^-s at n.
double brightness(double r, double a, double b, double n, double s)
{
    double optical = 1;
    // Tested before the division by b * b below: with a and b both 0, any r above 0 ends here as
    // black and never reaches 0 / 0.
    if (r >= a + b)
        optical = 0;
    else if (r > a - b) {
        // In this branch d lies strictly between -b and b, which keeps acos and sqrt in range. At
        // r = a, d is 0 and the share is (b * b * pi / 2) / (pi * b * b), half the aperture.
        const double d = r - a;
        optical = (b * b * std::acos(d / b) - d * std::sqrt(b * b - d * d)) /
                  (std::numbers::pi * b * b);
    }
    // At r = n the next line gives cos2 = 2^(-s/2), whose square is 2^-s. For n = 1 and s = 1,
    // natural is 0.414, cos2 is 0.707 and the falloff 0.5.
    const double natural = (std::pow(2.0, s / 2) - 1) / (n * n);
    const double cos2 = 1 / (1 + r * r * natural);
    return optical * cos2 * cos2;
}

TEST(VignetteGL, UniformsOfTheTemplate)
{
    const Vignette::Template tmpl;
    const std::unique_ptr<Vignette> wide(tmpl.create(640, 360));
    // 640 / 360 is 1.78, so x keeps its scale of 1 and y shrinks to 360 / 640 = 0.5625.
    EXPECT_EQ(uniform_values<2>(*wide, "coord_scale"), (std::vector<float>{1, 0.5625f}));
    // a, b, b * b and pi * b * b for the default pair 1 and 0.5.
    EXPECT_EQ(uniform_values<4>(*wide, "optical"),
              (std::vector<float>{1, 0.5f, 0.25f, 0.78539819f}));
    // The limits are squared distances: (1 - 0.5)^2 and (1 + 0.5)^2.
    EXPECT_EQ(uniform_values<2>(*wide, "optical_range"), (std::vector<float>{0.25f, 2.25f}));
    EXPECT_FLOAT_EQ(natural_value(*wide), std::sqrt(2.0f) - 1);

    const std::unique_ptr<Vignette> tall(tmpl.create(360, 640));
    EXPECT_EQ(uniform_values<2>(*tall, "coord_scale"), (std::vector<float>{0.5625f, 1}));
}

TEST(VignetteGL, SettersRefuseWhatNoLensDoes)
{
    struct Case {
        const char *name;
        std::function<void(Vignette &)> set;
        const char *error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The finite extremes fail through float arithmetic: 3e19 squared is 9e38, above the largest
    // float of about 3.4e38, and 1e-30 squared underflows to 0, so the falloff divides by zero.
    const Case cases[] = {
        {"b above a", [](Vignette &v) { v.set_optical(0.5f, 0.6f); }, "Vignette::set_optical"},
        {"negative b", [](Vignette &v) { v.set_optical(1, -0.1f); }, "Vignette::set_optical"},
        {"NaN", [nan](Vignette &v) { v.set_optical(nan, 0); }, "Vignette::set_optical"},
        {"overflow", [](Vignette &v) { v.set_optical(3e19f, 3e19f); }, "Vignette::set_optical"},
        {"n of 0", [](Vignette &v) { v.set_natural(0, 1); }, "Vignette::set_natural"},
        {"negative s", [](Vignette &v) { v.set_natural(1, -0.5f); }, "Vignette::set_natural"},
        {"tiny n", [](Vignette &v) { v.set_natural(1e-30f, 1); }, "Vignette::set_natural"},
    };
    // One vignette takes every case, so a refusal that had already stored something would show in
    // the range checked after the loop.
    Vignette vignette(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.set(vignette);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // Unchanged by the refusals.
    EXPECT_EQ(uniform_values<2>(vignette, "optical_range"), (std::vector<float>{0.25f, 2.25f}));
    // The limits of the rules are themselves allowed. With s = 0 the falloff factor is 1 / sqrt(1)
    // - 1, exactly 0.
    vignette.set_optical(0, 0);
    vignette.set_natural(2, 0);
    EXPECT_EQ(natural_value(vignette), 0.0f);

    // Fields written directly bypass the loader's check, so b = 2 over a = 1 is first refused by
    // the setter that create calls.
    Vignette::Template tmpl;
    tmpl.optical_b = 2;
    EXPECT_THROW(delete tmpl.create(640, 360), std::invalid_argument);
}

// A white picture twice as wide as high: the vignette stays round, the longer half-axis 1.
TEST(VignetteGL, DarkensTowardsTheEdgesAsALens)
{
    struct Case {
        float a, b, n, s;
    };
    const unsigned width = 48;
    const unsigned height = 24;
    // The alpha of 0.5 differs from the colour channels, so darkening it by mistake would be seen.
    const auto white = GL::Testing::make_texture(Picture(width, height, {1, 1, 1, 0.5f}));
    // The corners lie about 1.1 from the centre. The first lens reaches black only at 1.5, the
    // second already at 1.0, and the third, with no aperture at all, blackens every pixel.
    for (const Case &c : {Case{1, 0.5f, 1, 1}, Case{0.8f, 0.2f, 0.5f, 2}, Case{0, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "optical " << c.a << " " << c.b << ", natural " << c.n
                                        << " " << c.s);
        // The aspect must match the target, 48 / 24 = 2, for the distances below to hold.
        Vignette vignette(2);
        vignette.set_optical(c.a, c.b);
        vignette.set_natural(c.n, c.s);
        const auto output = GL::Testing::make_float_target(width, height);
        GL::Renderer renderer;
        output->get_framebuffer().bind();
        vignette.render(renderer, *white, *white);
        EXPECT_EQ(renderer.get_depth(), 0u);
        const Picture picture = GL::Testing::read_picture(output->get_framebuffer());
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // Pixel centres on a scale where the half-width is 1 and the half-height 0.5: the
                // first pixel is at -0.979, -0.479.
                const double vx = (x + 0.5) / width * 2 - 1;
                const double vy = ((y + 0.5) / height * 2 - 1) * 0.5;
                const double expected = brightness(std::hypot(vx, vy), c.a, c.b, c.n, c.s);
                const GL::Testing::Rgba &pixel = picture.at(x, y);
                EXPECT_NEAR(pixel[0], expected, 2e-3) << "pixel " << x << "," << y;
                EXPECT_EQ(pixel[0], pixel[2]) << "pixel " << x << "," << y;
                EXPECT_EQ(pixel[3], 0.5f) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(VignetteGL, PipelineFileMakesTheVignetteWhenBuilt)
{
    // Registered before the load, whose text names the effect.
    DemoScene::Test::register_effects();
    GL::PipelineTemplate good;
    GL::Testing::load_text(GL::PipelineTemplate::Loader(good),
                           "vignette { optical 1.2 0.4; natural 1 2; };");
    EXPECT_EQ(GL::PipelineBuilder(good).build(16, 9)->get_n_postprocessors(), 1u);
}

} // namespace
} // namespace Qor::DemoScene
