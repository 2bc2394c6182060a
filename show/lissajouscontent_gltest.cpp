/*
 * Checks a Lissajous figure at three levels: the vertices built on construction, the uniforms that
 * `prepare` updates, and the pixels left after whole frames. The curve is x = 320 + 200 cos 3t, y
 * = 180 + 120 sin 5t, with t rising by 0.03 per vertex. Both `prepare` and the frame steps take an
 * iteration and a listing line, and the results depend on the order of the calls.
 */
#include "show/lissajouscontent.h"

#include "gl/uniformarray.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "gl/vertexformat.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;

using Testing::black;
using Testing::white;
using Testing::blue;

class LissajousContentTest : public testing::Test {
protected:
    const float *uniform(const char *name) const
    {
        // A cast to a reference throws std::bad_cast on a uniform of another type, which fails the
        // test instead of reading wrong data.
        return dynamic_cast<const GL::UniformVector<float, 2> &>(
                   lissajous.get_shader_data().get_uniform(name))
            .get_value();
    }

    const float *line(unsigned slot) const
    {
        const auto &lines = dynamic_cast<const GL::UniformArray<GL::UniformVector<float, 4>> &>(
            lissajous.get_shader_data().get_uniform("lines"));
        // ASSERT_EQ returns void, so it cannot stand in a function that returns a pointer.
        EXPECT_EQ(lines.size(), 16u);
        return lines.get_values() + 4 * slot;
    }

    // Declared first because the screen and the content are both constructed from it.
    Testing::ContentItems items;
    Testing::ContentScreen screen{items};
    LissajousContent lissajous{items};
};

TEST_F(LissajousContentTest, BuildsTheFigureWithItsParameterOnEveryVertex)
{
    const GL::VertexArray &vertices = lissajous.get_curve_mesh().get_vertices();
    // Fatal, since vertex 210 is read below.
    ASSERT_EQ(vertices.size(), 211u);
    const int key = vertices.get_format().offset(GL::make_indexed_component(GL::ATTRIB1, 1));
    const int position = vertices.get_format().offset(GL::VERTEX2);
    const auto vertex = [&](unsigned i, int offset) {
        return vertices.get_data()[i * vertices.get_stride() + static_cast<unsigned>(offset)];
    };
    EXPECT_EQ(vertex(0, key), 0);
    EXPECT_EQ(vertex(0, position), 520);
    EXPECT_EQ(vertex(0, position + 1), 180);
    EXPECT_FLOAT_EQ(vertex(210, key), 6.3f);
    // At t = 210 * 0.03 = 6.3, just past a full turn, the angles are 3t = 18.9 and 5t = 31.5.
    EXPECT_NEAR(vertex(210, position), 320 + 200 * std::cos(18.9), 1e-3);
    EXPECT_NEAR(vertex(210, position + 1), 180 + 120 * std::sin(31.5), 1e-3);
    EXPECT_EQ(uniform("screen_size")[0], 640);
    EXPECT_EQ(uniform("screen_size")[1], 360);
}

TEST_F(LissajousContentTest, MarksThePointReachedInARingOfSixteenLines)
{
    // The first three values fit a line ax + by + c = 0; with 0, 0, 1 no point satisfies it, so an
    // unused slot marks nothing.
    for (unsigned slot = 0; slot < 16; ++slot)
        EXPECT_EQ(std::vector<float>(line(slot), line(slot) + 4), (std::vector<float>{0, 0, 1, 0}));
    lissajous.prepare(0, 10, 4.5f);
    lissajous.prepare(0, 11, 5.0f);
    lissajous.prepare(0, 12, 5.5f);
    // t = 0.03: x = 320 + 200 cos 0.09 = 519.19, y = 180 + 120 sin 0.15 = 197.93.
    EXPECT_EQ(std::vector<float>(line(0), line(0) + 4), (std::vector<float>{1, 0, -519, 4.5f}));
    // Coordinates are truncated, not rounded: 197.93 gives 197.
    EXPECT_EQ(std::vector<float>(line(1), line(1) + 4), (std::vector<float>{0, 1, -197, 5.0f}));
    EXPECT_EQ(line(2)[2], 1);
    EXPECT_EQ(dynamic_cast<const GL::UniformScalar<float> &>(
                  lissajous.get_shader_data().get_uniform("time"))
                  .get_value(),
              5.5f);

    // The 17th line takes the first slot again.
    for (unsigned i = 2; i < 17; ++i)
        lissajous.prepare(i, 10 + i % 2, static_cast<float>(i));
    // Iterations 2 to 15 fill slots 2 to 15, and 16 wraps to slot 0.
    EXPECT_EQ(line(0)[3], 16);
    EXPECT_EQ(line(1)[3], 5.0f);
}

TEST_F(LissajousContentTest, DrawsTheStartThenOneSegmentPerIteration)
{
    screen.frame(lissajous, {{0, 2}, {0, 12}, {1, 11}});
    // The first segment runs from (520, 180) up to (519.2, 197.9); the second is not drawn.
    EXPECT_TRUE(Testing::near(screen.content(), 520, 182, white));
    EXPECT_TRUE(Testing::near(screen.content(), 519, 195, white));
    EXPECT_FALSE(Testing::near(screen.content(), 517, 212, white));
    EXPECT_EQ(Testing::pixel(screen.overlay(), 10, 10), blue);

    screen.frame(lissajous, {{1, 12}});
    // The second segment ends at t = 0.06, near (516.8, 215.5).
    EXPECT_TRUE(Testing::near(screen.content(), 517, 212, white));
    EXPECT_EQ(Testing::pixel(screen.content(), 320, 180), black);
}

} // namespace
} // namespace Qor::Show
