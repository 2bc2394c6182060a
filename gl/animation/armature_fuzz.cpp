// Armature files of any form. Bad data must reach the caller as a documented error; the parent
// of every loaded link must be found by its name, and a pose of the armature must rotate every
// link.

#include "core/key_error.h"
#include "gl/animation/armature.h"
#include "gl/animation/fuzzitems.h"
#include "gl/animation/pose.h"
#include "strings/testing/fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Qor;
    GL::Armature armature;
    GL::Testing::load_animation_checked(data, size, GL::Armature::Loader(armature));
    GL::Pose pose(armature);
    for (unsigned i = 0; i <= armature.get_max_link_index(); ++i) {
        const GL::Armature::Link *link = nullptr;
        try {
            link = &armature.get_link(i);
        } catch (const key_error &) {
            continue; // an index between the links'
        }
        if (const GL::Armature::Link *parent = link->get_parent()) {
            if (parent->get_index() > armature.get_max_link_index())
                fuzz_fail("the parent of link %u has the index %u, beyond the largest, %u", i,
                          parent->get_index(), armature.get_max_link_index());
            armature.get_link(parent->get_name());
        }
        pose.rotate_link(i, 0.5f, LinAl::Vector3(0, 0, 1));
    }
    return 0;
}
