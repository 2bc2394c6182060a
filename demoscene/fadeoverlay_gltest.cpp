/*
 * Checks the overlay in two ways: its blending, by drawing small patches into a float target and
 * reading them back, and its fades, by running a sequence file at a fixed frame rate and comparing
 * the colour after each tick.
 */
#include "demoscene/fadeoverlay.h"

#include "demoscene/testdemo.h"
#include "gl/postprocess/testpictures.h"
#include "gl/render/renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::DemoScene {
namespace {

using GL::Testing::Picture;
using GL::Testing::Rgba;
using Test::DemoTest;

// A row of patches through the effect, read back as floats.
Picture run(GL::PostProcessor &effect, const std::vector<Rgba> &patches)
{
    Picture input(static_cast<unsigned>(patches.size()), 1);
    input.pixels = patches;
    const auto color = GL::Testing::make_texture(input);
    const auto output = GL::Testing::make_float_target(input.width, 1);
    GL::Renderer renderer;
    output->get_framebuffer().bind();
    // The picture also stands in for the depth argument, which the overlay ignores.
    effect.render(renderer, *color, *color);
    // Rendering must leave no pushed state behind on the renderer.
    EXPECT_EQ(renderer.get_depth(), 0u);
    return GL::Testing::read_picture(output->get_framebuffer());
}

TEST(FadeOverlayGL, MovesEveryChannelTowardsTheColourByItsAlpha)
{
    const std::vector<Rgba> patches = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.2f, 0.4f, 0.8f, 0.5f}};
    FadeOverlay overlay;
    EXPECT_EQ(overlay.get_color(), GL::Color(0, 0, 0, 0));
    EXPECT_EQ(run(overlay, patches).pixels, patches) << "fresh overlay";
    for (float alpha : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(alpha);
        const GL::Color color(1, 0.5f, 0, alpha);
        overlay.set_color(color);
        EXPECT_EQ(overlay.get_color(), color);
        const Picture output = run(overlay, patches);
        for (unsigned x = 0; x < patches.size(); ++x) {
            // Alpha is blended like the other channels. For the third patch at alpha 0.5, red goes
            // from 0.2 to 0.2 + (1 - 0.2) * 0.5 = 0.6, while its own alpha of 0.5 stays put.
            const Rgba expected = {
                patches[x][0] + (color.r - patches[x][0]) * alpha,
                patches[x][1] + (color.g - patches[x][1]) * alpha,
                patches[x][2] + (color.b - patches[x][2]) * alpha,
                patches[x][3] + (color.a - patches[x][3]) * alpha,
            };
            for (unsigned i = 0; i < 4; ++i)
                EXPECT_NEAR(output.at(x, 0)[i], expected[i], 1e-6f)
                    << "patch " << x << ", component " << i;
        }
    }
}

// Ticks of 2 beats: a fade in from transparency stays black throughout, and the next fade
// starts from wherever the first one ended.
TEST_F(DemoTest, SequenceFileFadesChainWithoutJumps)
{
    FadeOverlay overlay;
    // Must come before load_sequence, because the loader resolves the overlay's name while it
    // reads the file.
    demo.things["fade"] = &overlay;
    files.add_object("show.seq",
                     "segment 0 4 { fade { overlay \"fade\"; color 0 0 0 1; }; };\n"
                     "segment 4 8 { fade { color 1 0.5 0 0.5; overlay \"fade\"; }; };\n");
    demo.load_sequence("show.seq");
    demo.set_fps(1);
    // The first tick does not advance, so the five ticks fall on beats 0, 2, 4, 6 and 8. Beat 6 is
    // halfway through the second fade: alpha is midway between 1 and 0.5, hence 0.75.
    const GL::Color expected[] = {
        {0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 1}, {0.5f, 0.25f, 0, 0.75f}, {1, 0.5f, 0, 0.5f},
    };
    for (const GL::Color &color : expected) {
        demo.tick();
        EXPECT_EQ(overlay.get_color(), color);
    }
}

} // namespace
} // namespace Qor::DemoScene
