// A small show for the launcher's tests: a stage that paints the window, a sequence of
// QOR_PROBE_BEATS beats (default 1), and the project's ui font. It reports on standard output
// what it sees, one line per change: the prompt's countdown, the start of the show, the end
// of its sequence, the frames drawn and the order of teardown.

#include "core/time.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "demoscene/demo.h"
#include "demoscene/launcher.h"
#include "demoscene/launchprompt.h"
#include "demoscene/resources.h"
#include "demoscene/stage.h"
#include "demoscene/testuifont.h"
#include "gl/postprocess/pipeline.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/render/font.h"
#include "gl/render/renderable.h"
#include "gl/render/tag.h"
#include "gl/render/view.h"
#include "io/console.h"
#include "io/print.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <GL/gl.h>

namespace {

using namespace Qor;
using namespace Qor::DemoScene;

class Paint : public GL::Renderable {
public:
    void render(GL::Renderer &, const GL::Tag &) const override
    {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class PaintStage : public Stage {
public:
    void create_pipeline(GL::View &view) override
    {
        pipeline = std::make_unique<GL::Pipeline>(view);
        pipeline->add_pass(GL::Tag());
        pipeline->add_renderable(paint);
    }

private:
    Paint paint;
};

// Says when it goes, so that the tests see it go before the demo that uses its items.
class ProbeResources : public Resources {
public:
    ~ProbeResources() override { IO::print(IO::cout, "collection deleted\n"); }
};

class ProbeDemo : public Demo {
public:
    ProbeDemo(Graphics::Window &window, Graphics::GLContext &context, Resources &resources,
              bool count_frames)
        : Demo(window, context, resources)
        , count_frames(count_frames)
    {
        add_stage("stage", stage);
        load_sequence("probe.seq");
        // The sequencer may report the end more than once in the last frame.
        signal_finished.connect([this] {
            if (!finished)
                IO::print(IO::cout, "finished\n");
            finished = true;
        });
    }

    // Looks an item up: after the collection went, this would read freed memory.
    ~ProbeDemo() override
    {
        get_resources().get<GL::Font>("vga.font");
        if (count_frames)
            IO::print(IO::cout, "%u frames\n", frames);
        IO::print(IO::cout, "demo deleted\n");
    }

    void tick() override
    {
        if (frames++ == 0)
            first_frame = Time::now();
        Demo::tick();
    }

    unsigned frames = 0;
    Time::TimeStamp first_frame;

private:
    bool finished = false;
    // Only a fixed frame rate makes the count the same on every run.
    bool count_frames;
    PaintStage stage;
};

class LauncherProbe : public Launcher<LauncherProbe> {
public:
    LauncherProbe(int argc, char **argv)
        : Launcher(argc, argv)
    {
        const char *beats = std::getenv("QOR_PROBE_BEATS");
        sequence = "segment 0 " + std::string(beats ? beats : "1") +
                   " { use_stage { stage \"stage\"; view \"window\"; }; };";
        files.add_object("default.camera", "");
        files.add_object("probe.seq", sequence.c_str());
        files.add_object("effects.pipe", "film_grain { layers 2; }; vignette { };");
        resources.add_source(files);
        ui_font.add_to(resources);
        IO::print(
            IO::cout, "%u effects\n",
            unsigned(resources.get<GL::PipelineTemplate>("effects.pipe").postprocessors.size()));
    }

    Resources &get_resources() override { return resources; }

    Demo *create_demo() override
    {
        const bool fullscreen = window.get_options().fullscreen;
        IO::print(IO::cout, "show %s %ux%u\n", fullscreen ? "fullscreen" : "windowed",
                  window.get_width(), window.get_height());
        hold = hold_until;
        return new ProbeDemo(window, gl_context, resources, get_options().fps != 0);
    }

protected:
    void tick() override
    {
        Launcher::tick();
        if (prompt && prompt->get_countdown() != countdown) {
            countdown = prompt->get_countdown();
            IO::print(IO::cout, "countdown %d\n", countdown);
        }
        const auto *probe = static_cast<const ProbeDemo *>(demo.get());
        if (probe && probe->frames == 1 && !first_frame_seen) {
            first_frame_seen = true;
            if (hold.raw() > 0)
                IO::print(IO::cout, "first frame %s the hold\n",
                          probe->first_frame >= hold ? "after" : "within");
        }
    }

private:
    // The sources outlive the collection.
    std::string sequence;
    DataFile::BuiltinSource files;
    Test::UiFont ui_font;
    ProbeResources resources;
    int countdown = 0;
    Time::TimeStamp hold;
    bool first_frame_seen = false;
};

} // namespace
