#ifndef QOR_SHOW_CODESTAGE_H_
#define QOR_SHOW_CODESTAGE_H_

#include "demoscene/action.h"
#include "demoscene/stage.h"
#include "gl/render/orderedscene.h"
#include "show/codestepper.h"
#include "show/codetext.h"
#include "show/screen.h"

namespace Qor::DataFile {
class Collection;
}

namespace Qor::DemoScene {
class FadeOverlay;
}

namespace Qor::GL {
class PipelineTemplate;
}

namespace Qor::Show {

class CodeContent;

// The show's stage: the current content's listing as text, its line being executed
// highlighted, and the screen beside it with what the listing has drawn so far. Sequence files
// choose the content with SetContent actions and step its listing with the "step" action;
// their thing "code" places the listing's text.
class CodeStage : public DemoScene::Stage {
public:
    // Makes a content the stage's content, or clears the stage. Owns neither.
    class SetContent : public DemoScene::Action {
    public:
        // A null content clears.
        SetContent(CodeStage &stage, CodeContent *content);

        void validate() const override {}
        void start(float start_beat, float duration) override;

    private:
        CodeStage *stage;
        CodeContent *content;
    };

    // Steps the content's listing on the step grid while its segment lasts. Nothing without a
    // content.
    class Step : public DemoScene::Action {
    public:
        explicit Step(CodeStage &stage);

        void validate() const override {}
        // The first step comes one step duration of the content after the start.
        void start(float start_beat, float duration) override;
        // Every step due by the beat, then the content prepares for the beat.
        void tick(float beat, float delta) override;

    private:
        CodeStage *stage;
    };

    // The screen's and the code text's items and the pipeline template "code.pip" of the
    // collection. The fade overlay, not owned, goes into the template's slot "fade".
    CodeStage(DataFile::Collection &collection, DemoScene::FadeOverlay *fade);
    ~CodeStage() override;

    // The thing "code": the placement of the listing's text, whatever the prefix.
    void add_things(std::map<std::string, Variant> &things, const std::string &prefix) override;
    // The action "step".
    void add_actions(DemoScene::Sequencer &sequencer) override;
    // Built from "code.pip", whose passes draw the renderable "scene" (the screen first, then
    // the listing) and whose effects end with the slot "fade"; a file without them, or one that
    // needs more samples than the context offers, fails naming "code.pip".
    void create_pipeline(GL::View &view) override;

    // The grid of the steps, in beats; std::invalid_argument "CodeStepper::set_interval" unless
    // positive and finite.
    void set_step_interval(float interval) { stepper.set_interval(interval); }
    // Not owned. Shows the listing from line 0 and draws its steps on the screen; the
    // screen's picture stays until the content draws over it.
    void set_content(CodeContent &content);
    // No listing, and the screen's picture is cleared on the next frame.
    void clear_content();
    // One step of the listing: highlighted, prepared for and queued on the screen.
    void advance_step();

    CodeContent *get_content() const { return stepper.get_content(); }
    const CodeStepper &get_stepper() const { return stepper; }
    CodeText &get_text() { return text; }
    Screen &get_screen() { return screen; }
    GL::OrderedScene &get_scene() { return scene; }

private:
    const GL::PipelineTemplate *pipeline_template;
    DemoScene::FadeOverlay *fade;
    Screen screen;
    CodeText text;
    GL::OrderedScene scene;
    CodeStepper stepper;
    Step step;
};

} // namespace Qor::Show

#endif
