#include "show/fractalcontent.h"

#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;

// The image starts at red 0.25 (0.5 with "real_only"); each computed image is the previous
// one's red plus 0.25, with green ("out_value" + 1) / 4. The output pass has no textures of its
// own and shows the image it is given on unit 0.
class FractalContentTest : public testing::Test {
protected:
    FractalContentTest()
    {
        // Dividing gl_FragCoord by the image size samples the very pixel being written, so each
        // pixel depends on its own previous value alone. The define lets one source compile before
        // and after GLSL 1.30, which renamed texture2D.
        const std::string sample = "#if __VERSION__ >= 130\n#define texture2D texture\n#endif\n"
                                   "uniform sampler2D image;\n"
                                   "vec4 at_pixel() {\n"
                                   "  return texture2D(image, gl_FragCoord.xy / vec2(640.0, 360.0));\n"
                                   "}\n";
        add("init", "uniform int real_only;\n"
                    "void main() { FRAG_COLOR = vec4(real_only == 1 ? 0.5 : 0.25, 0.0, 0.0, 1.0); }\n");
        add("iter", sample + "uniform float out_value;\n"
                             "void main() {\n"
                             "  FRAG_COLOR = vec4(at_pixel().r + 0.25, (out_value + 1.0) / 4.0, 0.0, 1.0);\n"
                             "}\n");
        add("out", sample + "void main() { FRAG_COLOR = vec4(at_pixel().rgb, 1.0); }\n");
        items.add_text("fractal_overlay.tech", Testing::colour_technique("overlay", "0.0 0.0 1.0 1.0"));
    }

    void add(const std::string &pass, const std::string &fragment)
    {
        items.add<GL::Program>("fractal_" + pass,
                               Testing::clip_program(GL::Testing::fragment_source(fragment)).release());
        items.add_text("fractal_" + pass + ".tech",
                       "pass \"\" { shader \"fractal_" + pass + "\"; };\n");
    }

    template <typename T>
    T uniform(const FractalContent &fractal, const char *name)
    {
        // The cast to a reference throws std::bad_cast if the uniform was set with another type,
        // so the value's type is checked as well.
        return dynamic_cast<const GL::UniformScalar<T> &>(fractal.get_shader_data().get_uniform(name))
            .get_value();
    }

    std::vector<float> sweep(const FractalContent &fractal)
    {
        const float *v = dynamic_cast<const GL::UniformVector<float, 4> &>(
                             fractal.get_shader_data().get_uniform("sweep"))
                             .get_value();
        return std::vector<float>(v, v + 4);
    }

    Testing::ContentItems items;
    Testing::ContentScreen screen{items};
};

void expect_colour(const Rgb &actual, int r, int g, int b)
{
    // One step of tolerance allows for rounding to 8 bits: 0.25 * 255 is 63.75.
    EXPECT_LE(std::abs(actual[0] - r), 1) << "red " << int(actual[0]);
    EXPECT_LE(std::abs(actual[1] - g), 1) << "green " << int(actual[1]);
    EXPECT_LE(std::abs(actual[2] - b), 1) << "blue " << int(actual[2]);
}

TEST_F(FractalContentTest, FlipsImagesOncePerLoopPassAndComputesEachFromTheOther)
{
    FractalContent fractal(items);
    screen.frame(fractal, {{0, 3}, {0, 4}, {0, 11}, {0, 12}, {0, 13}, {0, 14}});
    // Lines 11, 12 and 14 all wrote image 1 from image 0's 0.25, the last with out_value 0.
    EXPECT_EQ(fractal.get_current_target(), 1u);
    expect_colour(Testing::pixel(fractal.get_target(1), 10, 10), 128, 64, 0);
    expect_colour(Testing::pixel(fractal.get_target(0), 10, 10), 64, 0, 0);
    expect_colour(Testing::pixel(screen.content(), 300, 200), 128, 64, 0);
    EXPECT_EQ(uniform<float>(fractal, "out_value"), 0);
    EXPECT_EQ(uniform<int>(fractal, "real_only"), 0);

    // The flip makes image 1 the input, so red becomes 0.5 + 0.25 = 0.75, or 191, in image 0. With
    // out_value at -1 green is 0.
    screen.frame(fractal, {{1, 11}});
    EXPECT_EQ(fractal.get_current_target(), 0u);
    EXPECT_EQ(uniform<int>(fractal, "real_only"), 1);
    EXPECT_EQ(uniform<float>(fractal, "out_value"), -1);
    expect_colour(Testing::pixel(screen.content(), 300, 200), 191, 0, 0);

    screen.frame(fractal, {{1, 14}, {1, 15}, {1, 16}, {1, 17}, {1, 13}});
    EXPECT_EQ(uniform<float>(fractal, "out_value"), 1);
    expect_colour(Testing::pixel(screen.content(), 300, 200), 191, 128, 0);
    expect_colour(Testing::pixel(screen.overlay(), 300, 200), 0, 0, 255);
}

TEST_F(FractalContentTest, SweepsOnTheFirstLinesAndLingersThere)
{
    FractalContent fractal(items);
    fractal.prepare(0, 1, 2.0f);
    EXPECT_EQ(sweep(fractal), (std::vector<float>{0, -0.02f, -6, 19.2f}));
    EXPECT_EQ(uniform<float>(fractal, "time"), 2.0f);
    fractal.prepare(0, 2, 3.0f);
    fractal.prepare(0, 0, 4.0f);
    EXPECT_EQ(sweep(fractal), (std::vector<float>{0.02f, 0, -6, 18}));
    EXPECT_EQ(uniform<float>(fractal, "time"), 4.0f);

    const struct {
        unsigned iteration, line;
        float beats;
    } cases[] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 10, 1 / 1.1f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(fractal.step_duration(c.iteration, c.line), c.beats) << c.line;
}

} // namespace
} // namespace Qor::Show
