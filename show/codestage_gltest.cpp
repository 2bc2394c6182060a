/*
 * Drives a code stage by hand: actions are started and ticked with explicit beats, and the results
 * are read back from the text's uniforms, from two recording contents and from rendered pixels. A
 * tick moves the walk on, highlights and prepares at once, but only queues its steps for drawing.
 * The queue is drawn by frame(), so a test has to call that before it looks at what was rendered.
 * The pipeline test renders a whole view instead.
 */
#include "show/codestage.h"

#include "core/variant.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/sequencer.h"
#include "gl/framebuffer.h"
#include "gl/postprocess/pipeline.h"
#include "gl/programdata.h"
#include "gl/render/placeable.h"
#include "gl/render/renderer.h"
#include "gl/render/view.h"
#include "gl/rendertarget.h"
#include "gl/testing/drawing.h"
#include "gl/uniformscalar.h"
#include "gl/uniformvector.h"
#include "show/testitems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Qor::Show {
namespace {

using GL::Testing::Rgb;
using Testing::fill;
using Testing::pixel;
using Prepared = std::tuple<unsigned, unsigned, float>;
using Steps = std::vector<std::pair<unsigned, unsigned>>;

// Notes what it is asked to prepare. Steps last one beat; the loop body is lines 10 and 11.
class Recorder : public Testing::TestContent {
public:
    explicit Recorder(DataFile::Collection &collection)
        : TestContent(collection, "test.code", speedless())
    {}

    void prepare(unsigned iteration, unsigned line, float beat) override
    {
        prepared.emplace_back(iteration, line, beat);
    }

    std::vector<Prepared> prepared;

private:
    // Static because it runs for an argument of the base's constructor, before the object exists.
    // A speedup of 1 keeps later iterations as slow as the first, so steps stay on whole beats.
    static Walk speedless()
    {
        Walk walk;
        walk.speedup = 1;
        return walk;
    }
};

class CodeStageTest : public testing::Test {
protected:
    float highlighted()
    {
        // The cast is to a reference, so a uniform of another type throws std::bad_cast and fails
        // the test.
        return dynamic_cast<const GL::UniformScalar<float> &>(
                   stage.get_text().get_object().get_shader_data().get_uniform("highlight"))
            .get_value();
    }

    // The screen's part of a frame.
    void frame()
    {
        GL::Renderer renderer;
        stage.get_screen().setup_frame(renderer);
    }

    // Order matters: the stage is built from the items and the fade's address, so both come before
    // it and are destroyed after it.
    Testing::StageItems items;
    DemoScene::FadeOverlay fade;
    CodeStage stage{items, &fade};
    Recorder content{items};
    Recorder other{items};
    DemoScene::Sequencer sequencer{120};
};

TEST_F(CodeStageTest, NamesTheListingsPlacementAndTheStepAction)
{
    std::map<std::string, Variant> things;
    stage.add_things(things, "stage.");
    ASSERT_EQ(things.size(), 1u);
    // The key is plain "code", without the prefix passed in.
    EXPECT_EQ(things.at("code").value<GL::Placeable *>(),
              static_cast<GL::Placeable *>(&stage.get_text().get_object()));

    stage.add_actions(sequencer);
    EXPECT_NO_THROW(sequencer.get_action("step"));
}

TEST_F(CodeStageTest, AContentShowsItsListingFromLineZeroAndClearingEmptiesAll)
{
    CodeStage::SetContent set_content(stage, &content);
    CodeStage::SetContent set_other(stage, &other);
    CodeStage::SetContent clear(stage, nullptr);
    CodeStage::Step step(stage);

    set_content.start(0, 10);
    EXPECT_EQ(stage.get_content(), &content);
    EXPECT_EQ(stage.get_text().get_n_cells(), 4u);
    EXPECT_EQ(highlighted(), 0);

    // A running step segment goes on with the new content from line 0.
    step.start(0, 10);
    // Takes the steps due at beats 1 and 2 with the first content; the next one is then due at
    // beat 3.
    step.tick(2.5f, 2.5f);
    set_other.start(2.5f, 10);
    EXPECT_EQ(highlighted(), 0);
    step.tick(3.5f, 1);
    EXPECT_EQ(stage.get_stepper().get_line(), 10u);
    frame();
    EXPECT_EQ(other.rendered, (Steps{{0, 10}}));
    // The two steps the old content had waiting were dropped with it.
    EXPECT_TRUE(content.rendered.empty());

    // Red beforehand, so that black afterwards shows that the target was cleared.
    fill(stage.get_screen().get_content_target(), 1, 0, 0);
    clear.start(4, 10);
    EXPECT_EQ(stage.get_content(), nullptr);
    EXPECT_EQ(stage.get_text().get_n_cells(), 0u);
    const auto &origin = dynamic_cast<const GL::UniformVector<float, 2> &>(
        stage.get_text().get_object().get_shader_data().get_uniform("origin"));
    EXPECT_EQ(origin.get_value()[0], 0);
    EXPECT_EQ(origin.get_value()[1], 0);
    frame();
    EXPECT_EQ(pixel(stage.get_screen().get_content_target(), 10, 10), (Rgb{0, 0, 0}));

    // Stepping without a content does nothing.
    step.start(5, 10);
    step.tick(20, 15);
    // Both come from the tick at 3.5: the step at beat 3 and a preparation at the tick's own beat.
    // The tick at 20 added none.
    EXPECT_EQ(other.prepared.size(), 2u);
}

TEST_F(CodeStageTest, EveryDueStepIsHighlightedPreparedAndQueuedInOrder)
{
    CodeStage::SetContent(stage, &content).start(0, 100);
    stage.add_actions(sequencer);
    DemoScene::Action &step = sequencer.get_action("step");

    step.start(0, 100);
    step.tick(0.5f, 0.5f);
    EXPECT_EQ(highlighted(), 0);
    // A stall: three steps are overdue.
    step.tick(3.2f, 2.7f);
    EXPECT_EQ(highlighted(), 10);
    EXPECT_EQ(content.prepared, (std::vector<Prepared>{{0, 0, 0.5f},
                                                       {0, 10, 1.0f},
                                                       {0, 11, 2.0f},
                                                       {1, 10, 3.0f},
                                                       {0, 0, 3.2f}}));
    EXPECT_TRUE(content.rendered.empty());
    frame();
    // Only the steps are queued; the two preparations at tick beats draw nothing.
    EXPECT_EQ(content.rendered, (Steps{{0, 10}, {0, 11}, {1, 10}}));
}

TEST_F(CodeStageTest, DrawsTheScreenThenTheListingThroughItsPipelineThenTheFade)
{
    GL::RenderTarget target(64, 64, (GL::RenderTargetFormat(GL::OUTPUT_COLOR), GL::RGBA));
    GL::View view(target.get_framebuffer());
    stage.get_camera().set_orthographic(8, 8);
    stage.get_camera().set_depth_clip(-10, 10);
    stage.create_pipeline(view);
    ASSERT_NE(stage.get_pipeline(), nullptr);
    view.set_camera(&stage.get_camera());
    view.set_content(stage.get_pipeline());

    CodeStage::SetContent(stage, &content).start(0, 10);
    // Known colours in both targets: the black overlay leaves the content's red as it is.
    fill(stage.get_screen().get_content_target(), 1, 0, 0);
    fill(stage.get_screen().get_overlay_target(), 0, 0, 0);
    view.render();

    // The screen fills the view; the listing, two glyphs wide, lies over its middle.
    EXPECT_EQ(pixel(target, 2, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(target, 32, 32), (Rgb{255, 255, 255}));

    // The fade overlay covers both.
    fade.set_color(GL::Color(0, 0, 1, 1));
    // Opaque blue hides what lies beneath. The stage was given the fade's address, so the new
    // colour shows without a new pipeline.
    view.render();
    EXPECT_EQ(pixel(target, 2, 2), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixel(target, 32, 32), (Rgb{0, 0, 255}));
}

} // namespace
} // namespace Qor::Show
