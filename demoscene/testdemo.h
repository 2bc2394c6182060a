#ifndef QOR_DEMOSCENE_TESTDEMO_H_
#define QOR_DEMOSCENE_TESTDEMO_H_

// A demo in the GL test window, with a collection of files given as text, and an action that
// writes where it was started to a log in the demo's things map.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/derivedobjectloader.h"
#include "demoscene/demo.h"
#include "gl/extensions/testing/glwindow.h"

#include <gtest/gtest.h>

#include <cstdio>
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

class DemoTest : public ::testing::Test {
protected:
    DemoTest()
    {
        resources.add_source(files);
        demo.things["log"] = &log;
        demo.get_sequencer().get_action_types().register_type<Probe>("probe");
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
    DataFile::Collection resources;
    StartLog log;
    Demo demo{window().get_window(), window().get_context(), resources};
};

} // namespace Qor::DemoScene::Test

#endif
