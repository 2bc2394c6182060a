/*
 * Renders grain through a real GL context and reads back both pixels and shader uniforms. Each
 * render_over call plays one frame and leaves the FilmGrain on its next layer, so a test's
 * expectations depend on how many frames it has drawn. The pixel test recomputes the picture on
 * the CPU from make_noise, while the later tests build grain from a Template or a pipeline file
 * and check defaults and refusals.
 */
#include "demoscene/filmgrain.h"

#include "demoscene/testeffects.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinebuilder.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/testing/loadtext.h"
#include "gl/postprocess/testpictures.h"
#include "gl/render/renderer.h"
#include "gl/uniformscalar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DemoScene {
namespace {

using GL::Testing::Picture;

template <typename T>
T uniform_value(const FilmGrain &grain, const std::string &name)
{
    // The cast to a reference also checks the type: a uniform held as another type throws
    // std::bad_cast and fails the test.
    return dynamic_cast<const GL::UniformScalar<T> &>(grain.get_shader_data().get_uniform(name))
        .get_value();
}

// Target and renderer are new for each call, so the grain itself is all that carries state from
// one frame to the next.
Picture render_over(FilmGrain &grain, const Picture &input)
{
    const auto color = GL::Testing::make_texture(input);
    const auto output = GL::Testing::make_float_target(input.width, input.height);
    GL::Renderer renderer;
    output->get_framebuffer().bind();
    // The colour texture stands in for the depth too, which render does not use.
    grain.render(renderer, *color, *color);
    EXPECT_EQ(renderer.get_depth(), 0u);
    return GL::Testing::read_picture(output->get_framebuffer());
}

TEST(FilmGrainGL, CyclesThroughItsLayersOnePerFrame)
{
    FilmGrain grain(4, 16);
    const Picture input(1, 1);
    std::vector<int> layers;
    // One frame more than there are layers: frame 0 shows layer 1, frame 15 wraps to layer 0, and
    // frame 16 is back at 1.
    for (unsigned frame = 0; frame < 17; ++frame) {
        render_over(grain, input);
        EXPECT_EQ(uniform_value<int>(grain, "grain_layer"),
                  static_cast<int>(grain.get_current_layer()));
        layers.push_back(static_cast<int>(grain.get_current_layer()));
    }
    EXPECT_EQ(layers.front(), 1);
    EXPECT_EQ(layers[15], 0);
    EXPECT_EQ(layers[16], 1);
}

TEST(FilmGrainGL, ScalesTheColourByTheScreenFixedNoise)
{
    struct Case {
        float coarseness;
        // Screen pixels per noise texel.
        unsigned pixels_per_texel;
    };
    // Each random byte is upsampled to two texels, so a coarseness of 2 puts one texel on one
    // pixel, and 4 spreads it over two.
    const unsigned size = 8;
    // The generator's seed is fixed, so this call yields the same bytes that the grain under test
    // holds.
    const std::vector<std::uint8_t> noise = FilmGrain::make_noise(size, 2);
    // Wider than the noise, to see it repeat.
    Picture input(12, 3, {1, 0.5f, 0.25f, 0.75f});
    for (const Case &c : {Case{2, 1}, Case{4, 2}}) {
        SCOPED_TRACE(c.coarseness);
        FilmGrain grain(size, 2);
        grain.set_coarseness(c.coarseness);
        grain.set_strength(0.5f);
        const Picture output = render_over(grain, input);
        for (unsigned y = 0; y < input.height; ++y) {
            for (unsigned x = 0; x < input.width; ++x) {
                // Divide first, then wrap: pixel 11 reads texel 11 % 8 = 3 at coarseness 2, but 11
                // / 2 = 5 at coarseness 4.
                const unsigned tx = x / c.pixels_per_texel % size;
                const unsigned ty = y / c.pixels_per_texel % size;
                // The first frame shows layer 1.
                const float g = noise[size * size + ty * size + tx] / 255.0f;
                // White noise (g = 1) keeps the colour and black noise takes away the full
                // strength; g = 0.2 gives 1 - 0.5 * 0.8 = 0.6.
                const float scale = 1 - 0.5f * (1 - g);
                for (unsigned i = 0; i < 3; ++i)
                    EXPECT_NEAR(output.at(x, y)[i], input.at(x, y)[i] * scale, 1e-5f)
                        << "pixel " << x << "," << y << ", component " << i;
                // Alpha must pass through unscaled, hence the exact comparison.
                EXPECT_EQ(output.at(x, y)[3], 0.75f) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(FilmGrainGL, TemplateMakesTheDefaultGrain)
{
    const FilmGrain::Template tmpl;
    const std::unique_ptr<FilmGrain> grain(tmpl.create(640, 360));
    EXPECT_EQ(grain->get_size(), 256u);
    EXPECT_EQ(grain->get_layers(), 16u);
    EXPECT_EQ(grain->get_grain().get_width(), 256u);
    EXPECT_EQ(grain->get_grain().get_height(), 256u);
    EXPECT_EQ(grain->get_grain().get_depth(), 16u);
    // The uniform is half the setting: the template's default of 2 arrives as 1.
    EXPECT_EQ(uniform_value<float>(*grain, "coarseness"), 1.0f);
    EXPECT_EQ(uniform_value<float>(*grain, "strength"), 0.1f);
    EXPECT_EQ(uniform_value<int>(*grain, "grain"), 1);
}

TEST(FilmGrainGL, TemplateRefusesEmptyAndOversizedNoise)
{
    // The last case is 2^26 texels times 8 layers, or 2^29 bytes, twice max_noise_bytes.
    struct Case {
        unsigned size;
        unsigned layers;
    };
    // 65536 squared is 0 in 32 bits.
    for (const Case &c : {Case{0, 16}, Case{256, 0}, Case{65536, 1}, Case{8192, 8}}) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.layers));
        FilmGrain::Template tmpl;
        tmpl.size = c.size;
        tmpl.layers = c.layers;
        try {
            // The delete matters just when create fails to throw; it keeps that failure from
            // leaking as well.
            delete tmpl.create(640, 360);
            ADD_FAILURE() << "made";
        } catch (const std::out_of_range &e) {
            EXPECT_EQ(std::string(e.what()), "FilmGrain::FilmGrain");
        }
    }
}

TEST(FilmGrainGL, RefusedSettingsKeepThePreviousOnes)
{
    FilmGrain grain(8, 2);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The smallest normal float is positive, yet half of it is subnormal, so it is refused like
    // zero.
    for (float c : {0.0f, -1.5f, nan, inf, std::numeric_limits<float>::min()}) {
        try {
            grain.set_coarseness(c);
            ADD_FAILURE() << "coarseness " << c << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "FilmGrain::set_coarseness");
        }
    }
    for (float s : {-0.01f, 1.01f, nan, 1e30f}) {
        try {
            grain.set_strength(s);
            ADD_FAILURE() << "strength " << s << " taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "FilmGrain::set_strength");
        }
    }
    // These are a new grain's defaults, so a setter that stored its value before throwing would
    // show up here.
    EXPECT_EQ(uniform_value<float>(grain, "coarseness"), 1.0f);
    EXPECT_EQ(uniform_value<float>(grain, "strength"), 0.1f);
    // The upper bound itself is allowed.
    grain.set_strength(1);
    EXPECT_EQ(uniform_value<float>(grain, "strength"), 1.0f);

    FilmGrain::Template tmpl;
    // Writing the field directly bypasses the loader's checks, so create has to refuse the value
    // itself.
    tmpl.strength = 2;
    EXPECT_THROW(delete tmpl.create(16, 16), std::invalid_argument);
}

TEST(FilmGrainGL, PipelineFileMakesTheGrainWhenBuilt)
{
    // The effects are registered before loading so that the film_grain block is known by name.
    DemoScene::Test::register_effects();
    GL::PipelineTemplate good;
    GL::Testing::load_text(GL::PipelineTemplate::Loader(good),
                           "film_grain { size 8; layers 2; strength 0.5; };");
    EXPECT_EQ(GL::PipelineBuilder(good).build(16, 16)->get_n_postprocessors(), 1u);
}

} // namespace
} // namespace Qor::DemoScene
