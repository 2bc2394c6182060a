/*
 * Connects the current content with the listing's text, the stepper that times it and the screen
 * that collects its drawing. SetContent and Step actions drive the stage: the first swaps the
 * content, the second runs due steps on each tick. The stepper holds the pointer to the current
 * content, and the other methods ask it for that pointer.
 */
#include "show/codestage.h"

#include "datafile/collection.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/sequencer.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinebuilder.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/render/placeable.h"
#include "show/codecontent.h"

namespace Qor::Show {

namespace {

// Both the key of the template in the collection and the name given to the pipeline builder.
constexpr char pipeline_file[] = "code.pip";

} // namespace

CodeStage::SetContent::SetContent(CodeStage &code_stage, CodeContent *new_content)
    : stage(&code_stage)
    , content(new_content)
{}

void CodeStage::SetContent::start(float, float)
{
    if (content)
        stage->set_content(*content);
    else
        stage->clear_content();
}

CodeStage::Step::Step(CodeStage &code_stage)
    : stage(&code_stage)
{}

void CodeStage::Step::start(float start_beat, float)
{
    stage->stepper.start(start_beat);
}

void CodeStage::Step::tick(float beat, float)
{
    // The pointer stays good through the loop, since advance_step does not change the content.
    CodeContent *content = stage->get_content();
    if (!content)
        return;
    // A loop, because one long tick can make several steps due; they are all taken, in order.
    while (stage->stepper.is_due(beat))
        stage->advance_step();
    // Contents follow the beat between steps too.
    content->prepare(0, 0, beat);
}

CodeStage::CodeStage(DataFile::Collection &collection, DemoScene::FadeOverlay *fade_overlay)
    : pipeline_template(&collection.get<GL::PipelineTemplate>(pipeline_file))
    , fade(fade_overlay)
    , screen(collection)
    , text(collection)
    , step(*this)
{
    // The order of adding is the drawing order: the listing comes after the screen.
    scene.add(screen);
    scene.add(text.get_object());
}

CodeStage::~CodeStage() = default;

void CodeStage::add_things(std::map<std::string, Variant> &things, const std::string &)
{
    // The cast settles the pointer type that the Variant stores.
    things["code"] = static_cast<GL::Placeable *>(&text.get_object());
}

void CodeStage::add_actions(DemoScene::Sequencer &sequencer)
{
    sequencer.define_action("step", step);
}

void CodeStage::create_pipeline(GL::View &view)
{
    GL::PipelineBuilder builder(*pipeline_template, pipeline_file);
    builder.set_renderable("scene", scene);
    // Without a fade overlay nothing is put into the slot.
    if (fade)
        builder.set_postprocessor("fade", *fade);
    pipeline = builder.build(view);
}

void CodeStage::set_content(CodeContent &content)
{
    // The text is replaced first, so that the highlight applies to the new listing. Stepper and
    // screen refer to the content afterwards, so it has to outlive its time on the stage.
    text.set_text(content.get_code(), content.get_text_scale());
    text.highlight(0);
    stepper.set_content(&content);
    screen.set_content(content);
}

void CodeStage::clear_content()
{
    // From here on, ticks of the step action return early.
    stepper.set_content(nullptr);
    text.set_text(std::string(), 1.0f);
    screen.clear();
}

void CodeStage::advance_step()
{
    // Needs a current content, as the pointer is used unchecked; Step::tick tests for one before
    // calling.
    CodeContent *content = stepper.get_content();
    // The stepper supplies iteration, line and beat. prepare comes before the step is queued, so
    // the content is set up by the time the screen draws it.
    stepper.step([&](unsigned iteration, unsigned line, float beat) {
        text.highlight(line);
        content->prepare(iteration, line, beat);
        screen.queue_step(iteration, line);
    });
}

} // namespace Qor::Show
