/*
 * Measures what a tick of AnimationPlayer costs next to a hand-written loop over the same splines.
 * Both benchmarks move 1000 placeables through one shared looping animation, each at its own
 * speed, and write a matrix to every placeable per iteration. Both count one item per placeable
 * and iteration, so their rates compare directly. The setup stays outside the timed loops.
 */
#include "gl/animation/animation.h"
#include "gl/animation/animationplayer.h"
#include "gl/animation/keyframe.h"
#include "gl/matrix.h"
#include "gl/render/placeable.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace Qor;

constexpr int placeable_count = 1000;
constexpr Time::TimeDelta frame{16667};

// A looping walk through five placements, each setting position, angles and scale, so that the
// animation has one three-component curve of each.
struct Walk {
    Walk()
    {
        for (int i = 0; i < 5; ++i) {
            auto keyframe = std::make_unique<GL::KeyFrame>();
            GL::Transform t;
            // The fifth keyframe repeats the first (f runs 0, 1, 2, 3, 0), so the loop closes
            // without a jump.
            const float f = static_cast<float>(i % 4);
            t.set_position(LinAl::Vector3(f, 2 * f, 0));
            t.set_euler(LinAl::Vector3(0.1f * f, 0.2f * f, 0.3f * f));
            t.set_scale(1 + f);
            keyframe->set_transform(t);
            animation.add_keyframe_owned(Time::sec * i, keyframe.release());
        }
        animation.set_looping(true);
    }

    // Speeds run from 1 to 1.999, so the placeables drift apart instead of sampling one common
    // instant.
    float speed(int i) const { return 1.0f + static_cast<float>(i) / placeable_count; }

    GL::Animation animation;
};

const Walk &walk()
{
    static const Walk w;
    return w;
}

void qor_player_tick(benchmark::State &state)
{
    const Walk &w = walk();
    // The player keeps pointers to these elements, so the vector gets its full size before the
    // first play and must not be resized afterwards.
    std::vector<GL::Placeable> placeables(placeable_count);
    GL::AnimationPlayer player;
    for (int i = 0; i < placeable_count; ++i)
        player.play(placeables[static_cast<unsigned>(i)], w.animation, w.speed(i));
    for (auto _ : state) {
        player.tick(frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * placeable_count);
}

// The same placements from the same splines, with the times kept in a plain array.
void hand_written_playback(benchmark::State &state)
{
    const Walk &w = walk();
    const auto &curves = w.animation.get_curves();
    auto spline = [&curves](unsigned i) -> const auto & {
        return dynamic_cast<const GL::Animation::ValueCurve<3> &>(*curves[i]).get_spline();
    };
    const auto &position = spline(0);
    const auto &euler = spline(1);
    const auto &scale = spline(2);
    const std::int64_t duration = w.animation.get_duration().raw();
    std::vector<GL::Placeable> placeables(placeable_count);
    std::vector<std::int64_t> times(placeable_count);
    for (auto _ : state) {
        for (unsigned i = 0; i < placeable_count; ++i) {
            // The modulo does the looping: with a duration of 4000000, a time of 3990000 plus a
            // step of 16667 becomes 6667.
            times[i] = (times[i] + (frame * w.speed(static_cast<int>(i))).raw()) % duration;
            const double t = static_cast<float>(static_cast<double>(times[i]) / 1e6);
            const auto p = position.evaluate(t);
            const auto a = euler.evaluate(t);
            const auto s = scale.evaluate(t);
            auto v = [](const auto &x) {
                return LinAl::Vector3(static_cast<float>(x[0]), static_cast<float>(x[1]),
                                      static_cast<float>(x[2]));
            };
            // Rotations and scaling do not commute, so this order (translation, z, y, x, scale) is
            // part of the result.
            GL::Matrix m = GL::Matrix::translation(v(p));
            m.rotate(static_cast<float>(a[2]), LinAl::Vector3(0, 0, 1));
            m.rotate(static_cast<float>(a[1]), LinAl::Vector3(0, 1, 0));
            m.rotate(static_cast<float>(a[0]), LinAl::Vector3(1, 0, 0));
            m.scale(v(s));
            placeables[i].set_matrix(m);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * placeable_count);
}

} // namespace

BENCHMARK(qor_player_tick)->Unit(benchmark::kMicrosecond);
BENCHMARK(hand_written_playback)->Unit(benchmark::kMicrosecond);
