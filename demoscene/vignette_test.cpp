/*
 * Checks the vignette template's loader on its own: accepted numbers must land in the template's
 * fields, and refused ones must come out as an error that names the place of the statement. The
 * last check does the same inside a larger pipeline file with one statement replaced.
 */
#include "demoscene/vignette.h"

#include "demoscene/testeffects.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <string>

namespace Qor::DemoScene {
namespace {

TEST(VignetteTemplate, LoadsThePairsTheSettersTake)
{
    Vignette::Template tmpl;
    EXPECT_EQ(tmpl.optical_a, 1.0f);
    EXPECT_EQ(tmpl.optical_b, 0.5f);
    EXPECT_EQ(tmpl.natural_n, 1.0f);
    EXPECT_EQ(tmpl.natural_s, 1.0f);
    // Both pairs sit on a limit of the rules, b equal to a and s equal to 0, and size_divisor
    // shows that the base loader's statements still work.
    GL::Testing::load_text(Vignette::Template::Loader(tmpl),
                           "size_divisor 3; optical 0.5 0.5; natural 2 0;");
    EXPECT_EQ(tmpl.size_divisor, 3u);
    EXPECT_EQ(tmpl.optical_a, 0.5f);
    EXPECT_EQ(tmpl.optical_b, 0.5f);
    EXPECT_EQ(tmpl.natural_n, 2.0f);
    EXPECT_EQ(tmpl.natural_s, 0.0f);
}

TEST(VignetteTemplate, RefusesAtTheirLineThePairsTheSettersRefuse)
{
    const std::string optical = "test:2: std::invalid_argument (Vignette::set_optical)";
    const std::string natural = "test:2: std::invalid_argument (Vignette::set_natural)";
    // 1e39 does not fit a float, so the conversion fails before the optical rule is asked; 3e19
    // converts, and only its square overflows.
    const std::string beyond =
        "test:2: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)";
    struct Case {
        const char *statement;
        const std::string &error;
    };
    const Case cases[] = {
        {"optical 0.5 0.75;", optical},  {"optical 1 -0.1;", optical},
        {"optical 3e19 3e19;", optical}, {"optical 1e39 0;", beyond},
        {"natural 0 2;", natural},       {"natural 1 -0.5;", natural},
        {"natural 1e-30 1;", natural},
    };
    for (const Case &c : cases) {
        Vignette::Template tmpl;
        EXPECT_EQ(GL::Testing::load_error(Vignette::Template::Loader(tmpl),
                                          std::string("size_divisor 1;\n") + c.statement),
                  c.error)
            << c.statement;
    }

    // The show's pipeline with a lens wider than it is long.
    const auto show =
        DemoScene::Test::load_damaged_show_pipeline("optical 1.2 0.5;", "optical 0.5 1.2;");
    EXPECT_EQ(show.error, "code.pip:" + std::to_string(show.line) +
                              ": std::invalid_argument (Vignette::set_optical)");
}

} // namespace
} // namespace Qor::DemoScene
