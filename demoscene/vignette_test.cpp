#include "demoscene/vignette.h"

#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

namespace Qor::DemoScene {
namespace {

TEST(VignetteTemplate, StoresItsPairsAsTheyCome)
{
    Vignette::Template tmpl;
    EXPECT_EQ(tmpl.optical_a, 1.0f);
    EXPECT_EQ(tmpl.optical_b, 0.5f);
    EXPECT_EQ(tmpl.natural_n, 1.0f);
    EXPECT_EQ(tmpl.natural_s, 1.0f);
    // The effect refuses b > a and n = 0 when it is made, not here.
    GL::Testing::load_text(Vignette::Template::Loader(tmpl),
                           "size_divisor 3; optical 0.5 0.75; natural 0 2;");
    EXPECT_EQ(tmpl.size_divisor, 3u);
    EXPECT_EQ(tmpl.optical_a, 0.5f);
    EXPECT_EQ(tmpl.optical_b, 0.75f);
    EXPECT_EQ(tmpl.natural_n, 0.0f);
    EXPECT_EQ(tmpl.natural_s, 2.0f);
}

} // namespace
} // namespace Qor::DemoScene
