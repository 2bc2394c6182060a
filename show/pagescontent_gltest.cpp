/*
 * Checks the pages content in three ways: the stored page against values worked out from the
 * generator's known numbers, the overlay's layers by the colour of single pixels, and the figure
 * by where its segment falls. The tests rely on a freshly seeded generator, which the fixture
 * gives each of them with a new content.
 */
#include "show/pagescontent.h"

#include "gl/uniformscalar.h"
#include "show/lissajouscontent.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;

using Testing::black;
using Testing::white;
using Testing::green;
using Testing::blue;

class PagesContentTest : public testing::Test {
protected:
    void expect_page(float x, float y, float angle)
    {
        EXPECT_NEAR(pages.get_page_position().x(), x, 1e-3f);
        EXPECT_NEAR(pages.get_page_position().y(), y, 1e-3f);
        EXPECT_EQ(pages.get_page_position().z(), 0);
        EXPECT_NEAR(pages.get_page_angle(), angle, 1e-6f);
    }

    Testing::ContentItems items;
    Testing::ContentScreen screen{items};
    // Declared before the pages, which keep a pointer to it.
    LissajousContent lissajous{items};
    PagesContent pages{items, lissajous, 180};
};

TEST_F(PagesContentTest, ThrowsAPageOnEveryIterationFromTheSharedGenerator)
{
    for (unsigned line : {11u, 12u, 13u})
        pages.prepare(0, line, 1);
    EXPECT_EQ(pages.get_page_count(), 0u);
    expect_page(0, 0, 0);

    // The first three numbers of the minimal standard generator: 48271, 182605794, 1291394886.
    pages.prepare(0, 10, 1);
    EXPECT_EQ(pages.get_page_count(), 1u);
    // The second number gives y: 182605793 / 2^31 = 0.08503, then 180 + 60 * (2 * 0.08503 - 1) =
    // 130.204.
    expect_page(120.008987f, 130.203888f, 0.106136225f);
    for (unsigned line : {11u, 12u, 13u})
        pages.prepare(0, line, 1);
    expect_page(120.008987f, 130.203888f, 0.106136225f);

    // A frame's overlay takes twelve numbers before the next page.
    screen.frame(pages);
    // The first page took three numbers and the overlay twelve, so this one gets the 16th to 18th.
    pages.prepare(1, 10, 2);
    EXPECT_EQ(pages.get_page_count(), 2u);
    expect_page(324.685028f, 225.196075f, 0.518451273f);
}

TEST_F(PagesContentTest, DrawsTheBackgroundThenThePageThenTheTitle)
{
    pages.prepare(0, 10, 1);
    screen.frame(pages);
    // This frame's title lies over (280, 245), away from the page and the corner.
    EXPECT_EQ(Testing::pixel(screen.overlay(), 630, 5), blue);
    // The middle of the page, thrown to about (120, 130).
    EXPECT_EQ(Testing::pixel(screen.overlay(), 120, 130), green);
    EXPECT_EQ(Testing::pixel(screen.overlay(), 280, 245), white);
    // The cast to a reference throws if the uniform has another type.
    EXPECT_EQ(dynamic_cast<const GL::UniformScalar<float> &>(
                  pages.get_shader_data().get_uniform("tex_layer"))
                  .get_value(),
              1.0f);
}

TEST_F(PagesContentTest, ContinuesTheFigureFromTheOffsetIteration)
{
    // Iteration 0 draws the segment from t = 5.4, (143.7, 294.8), to (152.9, 288.2).
    screen.frame(pages, {{0, 10}, {0, 11}, {0, 12}});
    // Midway along the segment: (143.7 + 152.9) / 2 = 148.3 and (294.8 + 288.2) / 2 = 291.5.
    EXPECT_TRUE(Testing::near(screen.content(), 148, 291, white));
    EXPECT_FALSE(Testing::near(screen.content(), 520, 182, white));
    EXPECT_EQ(Testing::pixel(screen.content(), 320, 180), black);
}

} // namespace
} // namespace Qor::Show
