/*
 * Drives stages through sequence files and direct start() calls, then checks the colours drawn,
 * the number of pipelines built and the camera values copied. The fixture brings the demo, the
 * in-memory files and a red stage. Files and extra stages are added before load_sequence(), since
 * the loaders look names up while reading.
 */
#include <gtest/gtest.h>

#include "demoscene/stage.h"

#include "demoscene/testdemo.h"
#include "gl/framebuffer.h"
#include "gl/render/view.h"

#include <numbers>
#include <stdexcept>
#include <string>

namespace Qor::DemoScene {
namespace {

using Test::DemoTest;
using Test::Paint;
using Test::PaintStage;

TEST_F(DemoTest, SequenceSwitchesStagesInTheWindowToTheEnd)
{
    PaintStage green('g');
    demo.add_stage("green", green);
    files.add_object("show.seq",
                     "segment 0 2 { use_stage { stage \"stage\"; view \"window\"; }; };\n"
                     "segment 2 3 { use_stage { view \"window\"; stage \"green\"; }; };\n"
                     "segment 3 4 { use_stage { stage \"stage\"; view \"window\"; }; };\n");
    demo.load_sequence("show.seq");
    demo.set_fps(4);
    bool finished = false;
    demo.signal_finished.connect([&finished] { finished = true; });
    // Nine frames, at beats 0, 0.5 and so on up to 4, are expected; the limit of 20 ends the loop
    // if the finished signal never comes.
    for (int frame = 0; frame < 20 && !finished; ++frame)
        demo.tick();
    EXPECT_TRUE(finished);
    // Half a beat per frame, up to beat 4.
    EXPECT_EQ(Paint::seen, "rrrrggrrr");
    // The red stage is shown twice but in the same view, so its second start reuses the pipeline.
    EXPECT_EQ(stage.pipelines_made, 1u);
    EXPECT_EQ(green.pipelines_made, 1u);
    EXPECT_EQ(demo.get_view().get_camera(), &stage.get_camera());
    EXPECT_EQ(demo.get_view().get_content(), stage.get_pipeline());
}

TEST_F(DemoTest, PipelineIsMadeAgainForAnotherView)
{
    GL::View other(GL::Framebuffer::system());
    Stage::UseInView(other, stage).start(0, 0);
    Stage::UseInView(other, stage).start(1, 0);
    EXPECT_EQ(stage.pipelines_made, 1u);
    Stage::UseInView(demo.get_view(), stage).start(2, 0);
    EXPECT_EQ(stage.pipelines_made, 2u);
    EXPECT_EQ(demo.get_view().get_content(), stage.get_pipeline());
}

// Leaves the pipeline null, which UseInView::start() detects after the call.
class NoPipeline : public Stage {
public:
    void create_pipeline(GL::View &) override {}
};

TEST_F(DemoTest, StageWithoutPipelineIsRefusedWhenShown)
{
    NoPipeline empty;
    try {
        Stage::UseInView(demo.get_view(), empty).start(0, 0);
        FAIL() << "shown";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "null pipeline");
    }
    // start() throws before it touches the view, so no content was set.
    EXPECT_EQ(demo.get_view().get_content(), nullptr);
}

TEST_F(DemoTest, SetCameraCopiesTheViewVolumeButNotThePerspectiveAspect)
{
    files.add_object("ortho.camera", "orthographic 3 2; position 1 2 3; depth_clip -1 1;");
    files.add_object("wide.camera", "field_of_view 90; aspect_ratio 2; depth_clip 1 100;");
    files.add_object("show.seq",
                     "instant 0 { set_camera { stage \"stage\"; camera \"ortho.camera\"; }; };\n"
                     "instant 2 { set_camera { camera \"wide.camera\"; stage \"stage\"; }; };\n");
    demo.load_sequence("show.seq");
    // The sequence runs at two beats a second, so at 1 fps the two ticks fall on beats 0 and 2.
    demo.set_fps(1);
    const GL::Camera &camera = stage.get_camera();

    demo.tick();
    EXPECT_EQ(camera.get_field_of_view(), 0);
    EXPECT_EQ(camera.get_orthographic_height(), 2);
    EXPECT_EQ(camera.get_aspect_ratio(), 1.5f);
    EXPECT_EQ(camera.get_position(), LinAl::Vector3(1, 2, 3));
    EXPECT_EQ(camera.get_near_clip(), -1);
    EXPECT_EQ(camera.get_far_clip(), 1);

    demo.tick();
    EXPECT_FLOAT_EQ(camera.get_field_of_view(), std::numbers::pi_v<float> / 2);
    // The 2 in wide.camera is not taken: 1.5 is left from the orthographic volume, 3 wide and 2
    // high.
    EXPECT_EQ(camera.get_aspect_ratio(), 1.5f);
    EXPECT_EQ(camera.get_near_clip(), 1);
    EXPECT_EQ(camera.get_far_clip(), 100);
    // wide.camera gives no position, so its origin replaces 1 2 3.
    EXPECT_EQ(camera.get_position(), LinAl::Vector3(0, 0, 0));
}

} // namespace
} // namespace Qor::DemoScene
