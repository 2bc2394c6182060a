/*
 * Compares the cost of evaluating a uniform's curve through the animation with that of evaluating
 * the same polynomials by hand. Both benchmarks take their curve and times from one shared
 * fixture, built once, and report the evaluations as items processed, so their rates compare
 * directly.
 */
#include "gl/animation/animation.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/spline.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;

constexpr int keyframe_count = 100;
constexpr int evaluation_count = 1000000;

// A uniform animated by 100 keyframes a second apart, with a control keyframe in every third
// piece, and a million times spread over the whole animation and a little beyond, in no order.
struct Fixture {
    Fixture()
    {
        std::uint64_t state = 1;
        // The fixed seed gives the same keyframes and times on each run. The state stays below
        // 2^31 and the factor below 2^16, so the product fits in 64 bits.
        auto next = [&state] { return state = state * 48271 % 2147483647; };
        for (int i = 0; i < keyframe_count; ++i) {
            auto keyframe = std::make_unique<GL::KeyFrame>();
            keyframe->set_uniform("u", GL::KeyFrame::AnimatedUniform(1, next() % 1000 / 100.0f));
            animation.add_keyframe_owned(Time::sec * i, keyframe.release());
            // Control keyframes follow keyframes 1, 4 and so on up to 97, so a plain keyframe
            // comes after each of them, as 98 does after the last.
            if (i % 3 == 1) {
                auto control = std::make_unique<GL::KeyFrame>();
                control->set_uniform("u", GL::KeyFrame::AnimatedUniform(1, 5));
                animation.add_control_keyframe_owned(control.release());
            }
        }
        for (int i = 0; i < evaluation_count; ++i)
            times.push_back(static_cast<float>(next() % 101000) / 1000.0f - 0.5f);
    }

    const GL::Animation::Curve &curve() const { return *animation.get_curves().back(); }

    GL::Animation animation;
    std::vector<float> times;
};

const Fixture &fixture()
{
    // Built on the first call, before the timed loops start, and kept for both benchmarks.
    static const Fixture f;
    return f;
}

void qor_uniform_curve(benchmark::State &state)
{
    const Fixture &f = fixture();
    const GL::Animation::Curve &curve = f.curve();
    for (auto _ : state) {
        float sum = 0;
        GL::KeyFrame::AnimatedUniform value(0);
        for (float t : f.times) {
            curve.apply(t, value);
            sum += value.values[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * evaluation_count);
}

// The same segments in plain arrays: a binary search for the piece, then Horner's rule.
void hand_written_cubic(benchmark::State &state)
{
    const Fixture &f = fixture();
    const auto &spline = dynamic_cast<const GL::Animation::ValueCurve<1> &>(f.curve()).get_spline();
    const unsigned n = spline.get_n_segments();
    std::vector<double> starts;
    std::vector<double> coefficients;
    for (unsigned i = 0; i < n; ++i) {
        starts.push_back(spline.get_knot(i).x);
        const auto p = spline.get_polynomial(i);
        coefficients.insert(coefficients.end(), p.coefficients[0], p.coefficients[0] + 4);
    }
    for (auto _ : state) {
        float sum = 0;
        for (float t : f.times) {
            const double x = t;
            // The search skips the first start, so a time before it, such as -0.5, gives segment
            // 0, and one past the last start gives the last segment.
            const auto found = std::lower_bound(starts.begin() + 1, starts.end(), x);
            const std::size_t segment = static_cast<std::size_t>(found - starts.begin()) - 1;
            const double *c = &coefficients[4 * segment];
            // c[0] belongs to the cube, and x is the time itself, not an offset from the segment's
            // start.
            sum += static_cast<float>(((c[0] * x + c[1]) * x + c[2]) * x + c[3]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * evaluation_count);
}

} // namespace

BENCHMARK(qor_uniform_curve)->Unit(benchmark::kMillisecond);
BENCHMARK(hand_written_cubic)->Unit(benchmark::kMillisecond);
