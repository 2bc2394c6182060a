#include "demoscene/filmgrain.h"

#include "demoscene/testeffects.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Qor::DemoScene {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes row(const Bytes &noise, unsigned size, unsigned layer, unsigned r)
{
    const auto begin = noise.begin() + static_cast<std::ptrdiff_t>((layer * size + r) * size);
    return Bytes(begin, begin + size);
}

// Worked out by hand from the generator's first nine bytes, 143 226 70 / 125 241 35 / 81 89 195:
// those sit on the even rows and columns, Hermite midpoints between them, and the last column
// and row blend with the first ones.
const Bytes layer0_size6[] = {
    {143, 198, 226, 148, 70, 91},  {140, 199, 251, 142, 34, 84},
    {125, 201, 241, 139, 35, 59},  {98, 126, 157, 139, 120, 110},
    {81, 71, 89, 149, 195, 144},   {110, 126, 147, 146, 144, 129},
};

TEST(FilmGrainNoise, UpsamplesTheGeneratorsBytesSeamlessly)
{
    const Bytes noise = FilmGrain::make_noise(6, 2);
    ASSERT_EQ(noise.size(), 6u * 6 * 2);
    for (unsigned r = 0; r < 6; ++r)
        EXPECT_EQ(row(noise, 6, 0, r), layer0_size6[r]) << "row " << r;
    // The generator runs on into the next layer: its tenth byte.
    EXPECT_EQ(noise[36], 127);
}

TEST(FilmGrainNoise, AnOddSizeLeavesTheLastRowAndColumnEmpty)
{
    const Bytes noise = FilmGrain::make_noise(7, 1);
    ASSERT_EQ(noise.size(), 49u);
    for (unsigned r = 0; r < 6; ++r) {
        Bytes expected = layer0_size6[r];
        expected.push_back(0);
        EXPECT_EQ(row(noise, 7, 0, r), expected) << "row " << r;
    }
    EXPECT_EQ(row(noise, 7, 0, 6), Bytes(7, 0));
    EXPECT_EQ(FilmGrain::make_noise(1, 3), Bytes(3, 0));
}

TEST(FilmGrainNoise, OvershootIsClampedToAByte)
{
    // Steep neighbours make the midpoints overshoot: 265 and -8 before clamping.
    const Bytes noise = FilmGrain::make_noise(32, 1);
    EXPECT_EQ(noise[13 * 32 + 24], 255);
    EXPECT_EQ(noise[5 * 32 + 8], 0);
}

TEST(FilmGrainTemplate, LoadsItsParameters)
{
    FilmGrain::Template tmpl;
    EXPECT_EQ(tmpl.size, 256u);
    EXPECT_EQ(tmpl.layers, 16u);
    EXPECT_EQ(tmpl.coarseness, 2.0f);
    EXPECT_EQ(tmpl.strength, 0.1f);
    GL::Testing::load_text(FilmGrain::Template::Loader(tmpl),
                           "size_divisor 2; coarseness 3.5; layers 4; size 64; strength 0.25;");
    EXPECT_EQ(tmpl.size_divisor, 2u);
    EXPECT_EQ(tmpl.coarseness, 3.5f);
    EXPECT_EQ(tmpl.layers, 4u);
    EXPECT_EQ(tmpl.size, 64u);
    EXPECT_EQ(tmpl.strength, 0.25f);
}

// A strength beyond float would turn the picture black.
TEST(FilmGrainTemplate, ShowPipelineRefusesANumberBeyondFloatAtItsLine)
{
    const auto show =
        DemoScene::Test::load_damaged_show_pipeline("strength 0.12;", "strength 1e39;");
    EXPECT_EQ(show.error,
              "code.pip:" + std::to_string(show.line) +
                  ": Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)");
}

// A coarseness of zero would divide by zero in the shader, a negative one turn the noise
// around; a strength beyond 0 to 1 scales the picture by it. Each is refused at its line.
TEST(FilmGrainTemplate, RefusesCoarsenessAndStrengthAtTheirLine)
{
    const std::string coarseness = "std::invalid_argument (FilmGrain::set_coarseness)";
    const std::string strength = "std::invalid_argument (FilmGrain::set_strength)";
    const struct {
        const char *block;
        unsigned line;
        std::string error;
    } cases[] = {
        {"coarseness 0;", 1, coarseness},
        {"size 8;\ncoarseness -1.5;\nlayers 2;", 2, coarseness},
        {"coarseness -0;", 1, coarseness},
        // Half of it is below float's normal numbers, which a GPU may take for zero.
        {"coarseness 2e-38;", 1, coarseness},
        {"strength 1e30;", 1, strength},
        {"coarseness 3;\n\nstrength -50;", 3, strength},
        {"strength 1.001;", 1, strength},
        {"strength -0.001;", 1, strength},
    };
    for (const auto &c : cases) {
        FilmGrain::Template tmpl;
        EXPECT_EQ(GL::Testing::load_error(FilmGrain::Template::Loader(tmpl), c.block),
                  "test:" + std::to_string(c.line) + ": " + c.error)
            << c.block;
    }
    FilmGrain::Template tmpl;
    GL::Testing::load_text(FilmGrain::Template::Loader(tmpl),
                           "coarseness 3e-38; strength 0; strength 1;");
    EXPECT_EQ(tmpl.coarseness, 3e-38f);
    EXPECT_EQ(tmpl.strength, 1.0f);

    // In the show's pipeline, in place of its coarseness.
    for (const auto &[setting, error] : {std::pair{"coarseness 0;", coarseness},
                                         std::pair{"strength -50;", strength}}) {
        const auto show = DemoScene::Test::load_damaged_show_pipeline(
            "\tcoarseness 1.5;\n", "\t" + std::string(setting) + "\n");
        EXPECT_EQ(show.error, "code.pip:" + std::to_string(show.line) + ": " + error) << setting;
    }
}

// The noise that FilmGrain refuses: the error names the line of the zero, else of the later of
// the size and the layer count, as the block's last values count.
TEST(FilmGrainTemplate, RefusesEmptyAndOversizedNoiseAtItsSetting)
{
    const struct {
        const char *block;
        unsigned line;
    } cases[] = {
        {"coarseness 1.5;\nsize 0;\nstrength 0.2;", 2},
        {"size 0;\nlayers 4;", 1},
        {"size 16;\nlayers 0;\nsize 32;", 2},
        // 65536 squared is 0 in 32 bits.
        {"size 65536;\nlayers 1;", 2},
        {"size 8192;\n\nlayers 8;", 3},
        {"strength 0.1;\nlayers 100000;\nstrength 0.2;", 2},
        {"layers 1;\nsize 8192;\nlayers 8;\nstrength 0.2;", 3},
    };
    for (const auto &c : cases) {
        FilmGrain::Template tmpl;
        EXPECT_EQ(GL::Testing::load_error(FilmGrain::Template::Loader(tmpl), c.block),
                  "test:" + std::to_string(c.line) + ": std::out_of_range (FilmGrain::FilmGrain)")
            << c.block;
    }
    // Too much noise at the default size, not at its own.
    FilmGrain::Template tmpl;
    GL::Testing::load_text(FilmGrain::Template::Loader(tmpl), "layers 8192; size 16;");

    for (const char *setting : {"size 0;", "layers 0;", "layers 100000;"}) {
        const auto show = DemoScene::Test::load_damaged_show_pipeline(
            "film_grain\n{\n", "film_grain\n{\n\t" + std::string(setting) + "\n");
        EXPECT_EQ(show.error, "code.pip:" + std::to_string(show.line + 2) +
                                  ": std::out_of_range (FilmGrain::FilmGrain)")
            << setting;
    }
}

} // namespace
} // namespace Qor::DemoScene
