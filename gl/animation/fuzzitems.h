#ifndef QOR_GL_ANIMATION_FUZZITEMS_H_
#define QOR_GL_ANIMATION_FUZZITEMS_H_

// What the fuzz targets of the animation loaders share: the items that their inputs may name,
// and the logic errors that bad data may legitimately cause.

#include "gl/animation/testitems.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Qor::GL::Testing {

// An armature "arm.arma", a pose "p.pose" of it and a keyframe "k.kframe" with that pose.
inline void add_fuzz_items(AnimationItems &items)
{
    items.add_text("arm.arma", "link \"root\" { base 0 1 0; };"
                               "link \"arm\" { parent \"root\"; base 1 1 0; };"
                               "link \"hand\" { parent \"arm\"; index 5; };");
    items.add_text("p.pose", "armature \"arm.arma\"; link \"root\" { rotation 0.5 0 0 1; };"
                             "link \"hand\" { rotation 1 1 0 0; };");
    items.add_text("k.kframe", "position 1 2 3; uniforms { uniform \"u\" 1; }; pose \"p.pose\";");
}

// load_checked with the refusals that the animation loaders document.
template <typename Loader>
void load_animation_checked(const std::uint8_t *data, std::size_t size, Loader &&loader)
{
    load_checked(data, size, std::forward<Loader>(loader),
                 {"std::logic_error (Armature must be specified first)",
                  "std::logic_error (can't use both slopes and control keyframes in same segment)",
                  "std::invalid_argument (Animation::add_keyframe)",
                  "Qor::GL::invalid_operation (Animation::add_keyframe)",
                  "Qor::GL::invalid_operation (Pose::set_armature)",
                  "std::out_of_range (link index above 65535)",
                  // an interval that is not a number of microseconds
                  "std::domain_error (TimeDelta::operator*)",
                  // numbers beyond the range of float, and axes without a direction
                  "std::invalid_argument (Transform::set_position)",
                  "std::invalid_argument (Transform::set_euler)",
                  "std::invalid_argument (Transform::set_rotation)",
                  "std::invalid_argument (Transform::set_scale)",
                  "std::invalid_argument (Transform::Loader::component)",
                  "std::invalid_argument (KeyFrame::UniformsLoader::insert)",
                  "std::invalid_argument (Pose::rotate_link)",
                  "std::invalid_argument (Armature::Link::set_base)",
                  "std::invalid_argument (Animation::Loader::slopes)",
                  "std::invalid_argument (Animation::Loader::event)",
                  // found when the curves are built
                  "std::logic_error (too many control keyframes)",
                  "std::length_error (BezierSpline::BezierSpline)"});
}

} // namespace Qor::GL::Testing

#endif
