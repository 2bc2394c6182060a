#include <gtest/gtest.h>

#include "demoscene/animate.h"

#include "demoscene/testdemo.h"
#include "gl/animation/animationplayer.h"
#include "gl/testing/expectnear.h"

namespace Qor::DemoScene {
namespace {

using LinAl::Vector3;
using Test::DemoTest;

// Ticks of 2 beats move the stage's camera along a 2 s animation stretched over 4 beats, which
// stops on its last keyframe with the segment.
TEST_F(DemoTest, SequenceFileAnimatesAThingOverItsSegment)
{
    files.add_object("move.anim", "keyframe { transform { position 0 0 0; }; };"
                                  "interval 2; keyframe { transform { position 4 0 0; }; };");
    files.add_object("show.seq", "segment 0 4 {\n"
                                 "  animate { target \"stage.camera\"; animation \"move.anim\";\n"
                                 "            stacked false; };\n"
                                 "};\n");
    demo.load_sequence("show.seq");
    demo.set_fps(1);
    const GL::Camera &camera = stage.get_camera();

    demo.tick();
    EXPECT_EQ(demo.get_animation_player().get_n_active_animations(camera), 1u);
    demo.tick();
    GL::Testing::expect_near(camera.get_position(), Vector3(2, 0, 0));
    demo.tick();
    EXPECT_EQ(camera.get_position(), Vector3(4, 0, 0));
    EXPECT_EQ(demo.get_animation_player().get_n_active_animations(camera), 0u);
}

} // namespace
} // namespace Qor::DemoScene
