/*
 * Checks piecewise cubics, built from Bezier control points or segment by segment, by evaluating
 * them at chosen parameters. The expected values are worked out by hand or come from the Bernstein
 * form. Control points come as a start, two inner points and an end; each further piece adds
 * three, as it starts at the end of the one before. Small helpers wrap plain numbers as values of
 * one component.
 */
#include "gl/animation/bezierspline.h"
#include "gl/animation/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Spline1 = Spline<double, 1>;
using Bezier1 = BezierSpline<double, 1>;
using Knot = Spline1::Knot;

Spline1::Value one(double y)
{
    Spline1::Value v;
    v[0] = y;
    return v;
}

std::vector<Knot> points(const std::vector<std::pair<double, double>> &list)
{
    std::vector<Knot> result;
    for (const auto &[x, y] : list)
        result.push_back(Knot{x, one(y)});
    return result;
}

double value_at(const Spline1 &s, double x)
{
    return s.evaluate(x)[0];
}

// The cubic Bezier written in its own form, which extends beyond 0..1 as the polynomial does.
double bernstein(double y0, double y1, double y2, double y3, double x0, double x3, double x)
{
    // With x0 = 10 and x3 = 12.5, x = 11.25 gives 0.5 and x = 8 gives -0.8; x0 and x3 must differ.
    const double u = (x - x0) / (x3 - x0);
    const double v = 1 - u;
    return v * v * v * y0 + 3 * u * v * v * y1 + 3 * u * u * v * y2 + u * u * u * y3;
}

struct Sample {
    double x;
    double y;
};

struct BezierCase {
    std::string name;
    std::vector<std::pair<double, double>> points;
    std::vector<Sample> samples;
};

// In the last-piece step the knots lie at 0, 1 and 1. The search moves on only when x is greater
// than a knot, so x = 1 stays in the first piece and gives 3, while 1.5 reaches the second and
// gives 7. A zero-length piece has the value of its end point everywhere.
TEST(BezierSpline, EvaluatesItsPiecesAndExtendsTheEndPieces)
{
    const std::vector<BezierCase> cases = {
        {"straight line 3x", {{0, 0}, {0, 2}, {2, 4}, {2, 6}}, {{0.5, 1.5}, {3, 9}, {-1, -3}}},
        // The quadratic 0, 6, 0 raised to a cubic: its middle is 3.
        {"raised quadratic", {{0, 0}, {0, 4}, {2, 4}, {2, 0}}, {{1, 3}, {0, 0}, {2, 0}}},
        {"two pieces meet at their knot",
         {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 5}, {2, 5}, {2, 5}},
         {{1, 3}, {0.5, 1.5}, {2, 5}}},
        // Keyframes at one time: the value steps to the later one right after the knot.
        {"zero-length last piece is a step",
         {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 3}, {1, 7}, {1, 7}},
         {{1, 3}, {0.5, 1.5}, {1.5, 7}}},
        {"zero-length first piece is a step",
         {{0, 1}, {0, 1}, {0, 5}, {0, 5}, {0, 5}, {1, 5}, {1, 6}},
         {{-1, 5}, {0, 5}, {1, 6}}},
    };
    for (const BezierCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Bezier1 spline(points(c.points));
        EXPECT_EQ(spline.get_n_segments(), (c.points.size() - 1) / 3);
        for (const Sample &s : c.samples)
            EXPECT_NEAR(value_at(spline, s.x), s.y, 1e-12) << "at " << s.x;
    }
}

TEST(BezierSpline, MatchesTheBernsteinFormAwayFromTheOrigin)
{
    const double y[4] = {2, -3, 5, 1};
    // The inner points' x of 0 has no effect: only the end points place the piece. The cubic term
    // is -1.6 x^3, thus -3125 at x = 12.5 where the value is 1; such cancelling costs digits,
    // hence the wider tolerance.
    const Bezier1 spline(points({{10, y[0]}, {0, y[1]}, {0, y[2]}, {12.5, y[3]}}));
    for (double x : {8.0, 10.0, 10.3, 11.25, 12.0, 12.5, 14.0})
        EXPECT_NEAR(value_at(spline, x), bernstein(y[0], y[1], y[2], y[3], 10, 12.5, x), 1e-9)
            << "at " << x;
}

TEST(BezierSpline, StoresThePowerBasisInTheAbsoluteParameter)
{
    const Bezier1 spline(points({{0, 0}, {0, 2}, {2, 4}, {2, 6}}));
    // Highest power first: the line rises by 6 over a length of 2, so the 3 stands at index 2, the
    // factor of x.
    const Spline1::Polynomial p = spline.get_polynomial(0);
    EXPECT_DOUBLE_EQ(p.coefficients[0][0], 0);
    EXPECT_DOUBLE_EQ(p.coefficients[0][1], 0);
    EXPECT_DOUBLE_EQ(p.coefficients[0][2], 3);
    EXPECT_DOUBLE_EQ(p.coefficients[0][3], 0);
    EXPECT_EQ(spline.get_knot(1).x, 2);
    EXPECT_EQ(spline.get_knot(1).y[0], 6);
}

TEST(BezierSpline, ControlPointCounts)
{
    EXPECT_EQ(Bezier1(points({})).get_n_segments(), 0u);
    EXPECT_EQ(value_at(Bezier1(points({})), 1), 0);
    // A first knot alone: no segment, so the value is zero.
    EXPECT_EQ(value_at(Bezier1(points({{1, 5}})), 1), 0);
    EXPECT_EQ(Bezier1(points({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}}))
                  .get_n_segments(),
              2u);
    // Other than none, only 3n + 1 points make whole pieces; these counts leave one incomplete.
    for (std::size_t count : {2u, 3u, 5u, 6u}) {
        try {
            Bezier1 spline(std::vector<Knot>(count, Knot{0, one(0)}));
            ADD_FAILURE() << count << " points were taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "BezierSpline::BezierSpline");
        }
    }
}

// The counts are 16-bit: one segment more would wrap them.
TEST(Spline, RefusesMoreSegmentsThanItsCountHolds)
{
    const unsigned max = Spline1::max_segments;
    std::vector<Knot> knots(3 * max + 1);
    for (std::size_t i = 0; i < knots.size(); ++i)
        knots[i] = Knot{static_cast<double>(i / 3), one(1)};
    Bezier1 full(knots);
    EXPECT_EQ(full.get_n_segments(), max);
    EXPECT_EQ(value_at(full, 100.5), 1);
    EXPECT_THROW(full.add_segment(Spline1::Polynomial{}, max + 1.0), std::length_error);
    EXPECT_EQ(full.get_n_segments(), max);

    // Three more points are one whole piece, so the count has a valid form and only the limit can
    // refuse it.
    knots.resize(knots.size() + 3, Knot{max + 1.0, one(1)});
    EXPECT_THROW(Bezier1 too_long(knots), std::length_error);
}

TEST(Spline, AddsSegmentsAfterItsFirstKnot)
{
    Spline1 empty;
    try {
        empty.add_segment(Spline1::Polynomial{}, 1);
        ADD_FAILURE() << "a segment without a first knot";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Spline::add_segment");
    }

    // Constant 1 up to x = 1, then x^2 + 1 (which is 5 at its end, x = 2).
    Spline1 spline(Knot{0, one(1)});
    spline.add_segment(Spline1::Polynomial{{{0, 0, 0, 1}}}, 1);
    spline.add_segment(Spline1::Polynomial{{{0, 1, 0, 1}}}, 2);
    // The end knot's value is not passed in: add_segment evaluates the polynomial at the end, 2 *
    // 2 + 1.
    EXPECT_EQ(spline.get_knot(2).y[0], 5);
    EXPECT_EQ(value_at(spline, 1), 1); // a knot belongs to the segment before it
    EXPECT_NEAR(value_at(spline, 1.5), 3.25, 1e-12);
    EXPECT_EQ(value_at(spline, -4), 1);

    const Spline1 copy(spline);
    EXPECT_EQ(value_at(copy, 1.5), value_at(spline, 1.5));
}

TEST(Spline, EvaluatesEveryComponent)
{
    using Spline3 = BezierSpline<float, 3>;
    using Knot3 = Spline3::Knot;
    // Only the first component varies, as 3x; the constant 1 and 2 would show components being
    // mixed up.
    const Spline3 spline(std::vector<Knot3>{Knot3{0, {0, 1, 2}}, Knot3{0, {1, 1, 2}},
                                            Knot3{1, {2, 1, 2}}, Knot3{1, {3, 1, 2}}});
    const auto v = spline.evaluate(0.5f);
    EXPECT_NEAR(v[0], 1.5f, 1e-6f);
    EXPECT_NEAR(v[1], 1.0f, 1e-6f);
    EXPECT_NEAR(v[2], 2.0f, 1e-6f);
}

} // namespace
} // namespace Qor::GL
