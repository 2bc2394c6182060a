// Keyframe files of any form, with inline poses and the items of a small collection. Bad data
// must reach the caller as a documented error; a loaded keyframe must compose and its pose
// give a matrix for every link index.

#include "gl/animation/armature.h"
#include "gl/animation/fuzzitems.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "strings/testing/fuzzcheck.h"
#include "strings/utils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor;
    GL::Testing::AnimationItems items;
    GL::Testing::add_fuzz_items(items);
    GL::KeyFrame keyframe;
    GL::Testing::load_animation_checked(data, size, GL::KeyFrame::Loader(keyframe, items));
    keyframe.get_transform().to_matrix();
    for (const auto &[name, value] : keyframe.get_uniforms())
        if (value.size < 1 || value.size > 4)
            fuzz_fail("uniform \"%s\" has %u values", c_escape(name).c_str(), value.size);
    if (const GL::Pose *pose = keyframe.get_pose(); pose && pose->get_armature()) {
        for (unsigned i = 0; i <= pose->get_armature()->get_max_link_index(); ++i)
            pose->get_link_matrix(i);
    }
    return 0;
}
