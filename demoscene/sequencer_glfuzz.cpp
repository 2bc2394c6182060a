// Sequence files loaded into a fresh timeline of a demo in the fuzzing window, whose things are
// the window, a stage and a fade overlay, and whose collection holds a camera and an animation:
// bad data must come out as a data_error that wraps no fault of the code. Refused ranges and
// numbers, nested repeats and missing references are logic errors by design.

#include "datafile/builtinsource.h"
#include "demoscene/demo.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/resources.h"
#include "demoscene/sequencer.h"
#include "demoscene/stage.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/postprocess/pipeline.h"
#include "gl/render/view.h"
#include "gl/testing/fuzzloading.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace Qor;
using namespace Qor::DemoScene;

class EmptyStage : public Stage {
public:
    void create_pipeline(GL::View &view) override
    {
        pipeline = std::make_unique<GL::Pipeline>(view);
    }
};

struct Show {
    DataFile::BuiltinSource files;
    Resources resources;
    Demo demo{GL::Testing::GLWindow::get_current().get_window(),
              GL::Testing::GLWindow::get_current().get_context(), resources};
    EmptyStage stage;
    FadeOverlay overlay;

    Show()
    {
        files.add_object("ortho.camera", "orthographic 3 2;");
        files.add_object("move.anim", "keyframe { transform { position 0 0 0; }; }; interval 2; "
                                      "keyframe { transform { position 4 0 0; }; };");
        resources.add_source(files);
        demo.add_stage("stage", stage);
        demo.things["fade"] = &overlay;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Show show;
    Sequencer sequencer(120);
    GL::Testing::load_checked(data, size, Sequencer::Loader(sequencer, show.demo),
                              {"std::invalid_argument (Sequencer::add_action)",
                               "std::invalid_argument (Sequencer::Loader::base)",
                               "std::invalid_argument (Sequencer::Loader::repeat)",
                               "std::invalid_argument (Sequencer::Loader::segment)",
                               "std::invalid_argument (Sequencer::Loader::instant)",
                               "std::invalid_argument (FadeOverlay::Fade::Loader::color)",
                               "std::logic_error (Nested repeats not allowed)",
                               "std::logic_error (null view)", "std::logic_error (null stage)",
                               "std::logic_error (null camera)", "std::logic_error (null overlay)",
                               "std::logic_error (null target)",
                               "std::logic_error (null animation)"});
    return 0;
}
