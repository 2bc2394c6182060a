// Animation files of any form, with keyframes, poses and armatures they name from a small
// collection. Bad data must reach the caller as a documented error; the curves of whatever was
// loaded must evaluate at any time, and an iterator must play it.

#include "gl/animation/animation.h"
#include "gl/animation/animationeventobserver.h"
#include "gl/animation/fuzzitems.h"
#include "gl/matrix.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace Qor;

void evaluate(const GL::Animation &animation)
{
    const unsigned transforms = animation.get_transform_curve_count();
    const float duration = static_cast<float>(animation.get_duration().raw() / 1e6);
    for (float time : {-1.0f, 0.0f, duration / 3, duration, duration + 1}) {
        GL::Matrix m;
        for (unsigned i = 0; i < animation.get_curves().size(); ++i) {
            if (i < transforms) {
                animation.get_curves()[i]->apply(time, m);
            } else {
                GL::KeyFrame::AnimatedUniform value(0);
                animation.get_curves()[i]->apply(time, value);
                const unsigned index = i - transforms;
                const std::string &name = animation.get_uniform_name(index);
                const unsigned found = animation.get_uniform_index(name);
                if (found != index)
                    fuzz_fail("uniform %u, \"%s\", is found at %u", index, c_escape(name).c_str(),
                              found);
            }
        }
    }
}

// Steps forward in thirds of the duration, backwards and as far as the time goes, with every
// value and event at each stop. Poses are refused with a logic error.
void play(const GL::Animation &animation)
{
    GL::Animation::Iterator iterator(animation);
    GL::AnimationEventObserver observer;
    const Time::TimeDelta third = animation.get_duration() / 3 + Time::usec;
    const Time::TimeDelta steps[] = {third, third, Time::zero - third, third, third,
                                     Time::TimeDelta(std::numeric_limits<std::int64_t>::max())};
    for (const Time::TimeDelta &step : steps) {
        iterator += step;
        iterator.get_matrix();
        for (unsigned i = 0; i < animation.get_n_uniforms(); ++i)
            iterator.get_uniform(i);
        iterator.dispatch_events(observer);
        try {
            iterator.get_pose_matrix(0);
            fuzz_fail("the iterator gave pose matrix 0, though poses are not played");
        } catch (const std::logic_error &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GL::Testing::AnimationItems items;
    GL::Testing::add_fuzz_items(items);
    GL::Animation animation;
    GL::Testing::load_animation_checked(data, size, GL::Animation::Loader(animation, items));
    evaluate(animation);
    play(animation);
    return 0;
}
