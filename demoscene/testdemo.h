#ifndef QOR_DEMOSCENE_TESTDEMO_H_
#define QOR_DEMOSCENE_TESTDEMO_H_

// A demo in the GL test window, with a demo collection of files given as text, an action that
// writes where it was started to a log in the demo's things map, and a stage "stage" that
// paints the window red.

#include "datafile/builtinsource.h"
#include "datafile/derivedobjectloader.h"
#include "demoscene/demo.h"
#include "demoscene/resources.h"
#include "demoscene/stage.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/postprocess/pipeline.h"
#include "gl/render/renderable.h"
#include "gl/render/tag.h"
#include "gl/render/view.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::DemoScene::Test {

struct Started {
    const Action *action;
    // "name start end"
    std::string range;
};

using StartLog = std::vector<Started>;

class Probe : public Action {
public:
    class Loader : public DataFile::DerivedObjectLoader<Probe, Action::Loader> {
    public:
        Loader(Probe &probe, Demo &demo)
            : DerivedObjectLoader(probe, demo)
        {
            add("name", &Probe::name);
            obj->log = demo.get_thing<StartLog>("log");
        }
    };

    void validate() const override
    {
        if (name.empty())
            throw std::logic_error("null name");
    }

    void start(float start_beat, float duration) override
    {
        char range[64];
        std::snprintf(range, sizeof range, " %g %g", double(start_beat),
                      double(start_beat + duration));
        log->push_back({this, name + range});
    }

    std::string name;
    StartLog *log = nullptr;
};

// Fills the window with its colour, and reads the middle of the window back when the frame is
// finished, before the buffers are swapped.
class Paint : public GL::Renderable {
public:
    explicit Paint(char c)
        : color(c)
    {}

    void render(GL::Renderer &, const GL::Tag &) const override
    {
        glClearColor(color == 'r' ? 1.0f : 0.0f, color == 'g' ? 1.0f : 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void finish_frame() override
    {
        unsigned char pixel[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        seen += pixel[0] > 128 ? 'r' : pixel[1] > 128 ? 'g' : '-';
    }

    // The colours of the frames drawn.
    static inline std::string seen;

private:
    char color;
};

// Paints the window in its colour through a pipeline of its own.
class PaintStage : public Stage {
public:
    explicit PaintStage(char color)
        : paint(color)
    {}

    void create_pipeline(GL::View &view) override
    {
        ++pipelines_made;
        pipeline = std::make_unique<GL::Pipeline>(view);
        pipeline->add_pass(GL::Tag());
        pipeline->add_renderable(paint);
    }

    unsigned pipelines_made = 0;

private:
    Paint paint;
};

class DemoTest : public ::testing::Test {
protected:
    DemoTest()
    {
        resources.add_source(files);
        files.add_object("default.camera", "");
        demo.things["log"] = &log;
        demo.get_sequencer().get_action_types().register_type<Probe>("probe");
        demo.add_stage("stage", stage);
        Paint::seen.clear();
    }

    // The ranges of the entries started when the whole timeline runs.
    std::vector<std::string> run_timeline()
    {
        Sequencer &sequencer = demo.get_sequencer();
        sequencer.seek(100000);
        sequencer.tick(Time::zero);
        std::vector<std::string> ranges;
        for (const Started &started : log)
            ranges.push_back(started.range);
        return ranges;
    }

    static GL::Testing::GLWindow &window() { return GL::Testing::GLWindow::get_current(); }

    DataFile::BuiltinSource files;
    Resources resources;
    StartLog log;
    PaintStage stage{'r'};
    Demo demo{window().get_window(), window().get_context(), resources};
};

} // namespace Qor::DemoScene::Test

#endif
