/*
 * Feeds sequence texts through Sequencer::Loader into a demo's sequencer, then checks either which
 * probes ran over which beats or the exact error that the load reported. Two tables drive most of
 * it: a good text is loaded, played with run_timeline() and compared as strings, while a bad one
 * is compared by its error and not played. The fixture builds a new demo for each case, so entries
 * and definitions do not leak from one text to the next. The separate tests at the end of each
 * group cover what strings alone cannot show: whether actions are shared, and what a failed load
 * leaves behind.
 */
#include <gtest/gtest.h>

#include "demoscene/sequencer.h"

#include "core/key_error.h"
#include "demoscene/testdemo.h"
#include "gl/testing/loadtext.h"

#include <ostream>
#include <string>
#include <vector>

namespace Qor::DemoScene {
namespace {

using Test::DemoTest;

struct File {
    const char *title;
    const char *text;
    // What run_timeline() must return: one "name start end" per run of a probe, in the order in
    // which they start. An instant has equal numbers, as in "a 5 5", and an empty list means that
    // nothing may run.
    std::vector<std::string> ranges;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of File.
// Without it a failing case would be shown as raw bytes instead of its title.
void PrintTo(const File &file, std::ostream *out)
{
    *out << file.title;
}

// Beats inside a block count from the block's own start, and nesting adds up. In "nested bases add
// up" probe a starts at 10 + 5 + 1 = 16, while b stands after the inner base and is back at 10 +
// 0; it is expected first because the order goes by start beat, with file order only breaking
// ties. The numbers of a repeat are start, period and count: "repeat 8 4 3" puts its content at 8,
// 12 and 16. With a base on both sides, 50 + 8 + 1 gives 59, and one period later 63.
const File files[] = {
    {"segment", "segment 2 4.5 { probe { name \"a\"; }; };", {"a 2 4.5"}},
    {"base", "base 16 { segment 0 4 { probe { name \"a\"; }; }; };", {"a 16 20"}},
    {"nested bases add up",
     "base 10 { base 5 { segment 1 2 { probe { name \"a\"; }; }; }; segment 0 1 { probe { name "
     "\"b\"; }; }; };",
     {"b 10 11", "a 16 17"}},
    {"repeat", "repeat 8 4 3 { segment 0 2 { probe { name \"a\"; }; }; };",
     {"a 8 10", "a 12 14", "a 16 18"}},
    {"repeat inside a base",
     "base 100 { repeat 8 4 3 { segment 0 2 { probe { name \"a\"; }; }; }; };",
     {"a 108 110", "a 112 114", "a 116 118"}},
    {"a base inside a repeat counts from the repeat's start",
     "base 50 { repeat 8 4 2 { base 1 { segment 0 1 { probe { name \"a\"; }; }; }; }; };",
     {"a 59 60", "a 63 64"}},
    {"repeat count 0", "repeat 8 4 0 { segment 0 2 { probe { name \"a\"; }; }; };", {}},
    {"an empty repeat, however often", "repeat 0 4 4294967295;", {}},
    {"instant", "instant 5 { probe { name \"a\"; }; };", {"a 5 5"}},
    {"two actions in a segment start in file order",
     "segment 1 3 { probe { name \"b\"; }; probe { name \"a\"; }; };", {"b 1 3", "a 1 3"}},
    {"segments with equal starts start in file order",
     "segment 1 2 { probe { name \"b\"; }; }; segment 0 4 { probe { name \"c\"; }; }; segment 1 "
     "3 { probe { name \"a\"; }; };",
     {"c 0 4", "b 1 2", "a 1 3"}},
    {"a definition applied twice",
     "define_action \"flash\" { probe { name \"f\"; }; }; segment 0 1 { apply \"flash\"; }; "
     "segment 2 3 { apply \"flash\"; };",
     {"f 0 1", "f 2 3"}},
    {"a definition named like an action type",
     "define_action \"probe\" { probe { name \"defined\"; }; }; segment 0 1 { apply \"probe\"; "
     "probe { name \"made\"; }; };",
     {"defined 0 1", "made 0 1"}},
};

// DemoTest already brings the testing::Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class SequenceFile : public DemoTest, public testing::WithParamInterface<File> {};

TEST_P(SequenceFile, InsertsItsActions)
{
    // Loading has to come before the run, because a sequencer that is already running refuses new
    // entries.
    GL::Testing::load_text(Sequencer::Loader(demo.get_sequencer(), demo), GetParam().text);
    EXPECT_EQ(run_timeline(), GetParam().ranges);
}

INSTANTIATE_TEST_SUITE_P(Constructs, SequenceFile, testing::ValuesIn(files));

// The strings from run_timeline() cannot tell one object used twice from two equal ones, so this
// test compares the addresses of the actions in the log.
TEST_F(DemoTest, AppliedAndRepeatedActionsAreOneObject)
{
    GL::Testing::load_text(Sequencer::Loader(demo.get_sequencer(), demo),
                           "define_action \"flash\" { probe { name \"f\"; }; };\n"
                           "segment 0 1 { apply \"flash\"; };\n"
                           "repeat 2 2 2 { segment 0 1 { apply \"flash\"; probe { name \"r\"; }; "
                           "}; };\n");
    // An assertion and not an expectation, since the indexes below rely on this order: 0, 1 and 3
    // are runs of f, 2 and 4 are runs of r.
    ASSERT_EQ(run_timeline(),
              (std::vector<std::string>{"f 0 1", "f 2 3", "r 2 3", "f 4 5", "r 4 5"}));
    EXPECT_EQ(log[1].action, log[0].action);
    // Applying a definition inside a repeat still leads to the one defined object, the same that
    // the plain segment at beat 0 used.
    EXPECT_EQ(log[3].action, log[0].action);
    // A probe written directly in the repeat is made once, and its repetitions at 2 and 4 share
    // it. An action therefore has to cope with being started again after it has ended.
    EXPECT_EQ(log[4].action, log[2].action);
    EXPECT_NE(log[2].action, log[0].action);
}

struct BadFile {
    const char *title;
    const char *text;
    // The complete message: source name and line, then the exception's type and its text in
    // brackets. The texts are broken into lines so that the number shows which statement was
    // blamed.
    const char *error;
};

void PrintTo(const BadFile &file, std::ostream *out)
{
    *out << file.title;
}

const BadFile bad_files[] = {
    {"nested repeat", "repeat 0 4 2 {\n  repeat 0 1 2 { };\n};",
     "test:2: std::logic_error (Nested repeats not allowed)"},
    {"two actions in one definition",
     "define_action \"x\" {\n  probe { name \"a\"; };\n  probe { name \"b\"; };\n};",
     "test:3: std::runtime_error (Only one action per definition is allowed)"},
    {"a definition without an action", "segment 0 1 { };\ndefine_action \"x\" { };",
     "test:2: std::runtime_error (No action in definition)"},
    {"a name defined twice",
     "define_action \"x\" { probe { name \"a\"; }; };\ndefine_action \"x\" { probe { name \"b\"; "
     "}; };",
     "test:2: Qor::key_error (\"x\")"},
    {"apply of an undefined name", "segment 0 1 {\n  apply \"x\";\n};",
     "test:2: Qor::key_error (\"x\")"},
    {"a segment that ends before it starts", "segment 4 2 {\n  probe { name \"a\"; };\n};",
     "test:2: std::invalid_argument (Sequencer::add_action)"},
    {"a segment before beat 0 after its base",
     "base -4 {\n  segment 2 3 {\n    probe { name \"a\"; };\n  };\n};",
     "test:3: std::invalid_argument (Sequencer::add_action)"},
    {"a repeated segment before beat 0",
     "repeat 0 -4 2 {\n  segment 1 2 { probe { name \"a\"; }; };\n};",
     "test:1: std::invalid_argument (Sequencer::add_action)"},
    // A number beyond the range of float is refused as it is read: such a segment would never
    // end.
    {"an instant at an infinite beat", "instant 1e39 {\n  probe { name \"a\"; };\n};",
     "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"an instant beyond the range of float after its base",
     "base 3e38 {\n  instant 3e38 {\n    probe { name \"a\"; };\n  };\n};",
     "test:2: std::invalid_argument (Sequencer::Loader::instant)"},
    {"a segment without an end", "segment 0 1e39 {\n  probe { name \"a\"; };\n};",
     "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"an infinite segment in a repeat",
     "repeat 0 4 2 {\n  segment -1e39 1 {\n    probe { name \"a\"; };\n  };\n};",
     "test:2: Qor::lexical_error (conversion of '-1e39' to 32-bit floating-point)"},
    {"an infinite base", "base 1e39 {\n  segment 0 1 { probe { name \"a\"; }; };\n};",
     "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"bases that add up beyond the range of float",
     "base 3e38 {\n  base 3e38 {\n    segment 0 1 { probe { name \"a\"; }; };\n  };\n};",
     "test:2: std::invalid_argument (Sequencer::Loader::base)"},
    {"an infinite repeat start", "repeat 1e39 4 2 {\n  segment 0 1 { probe { name \"a\"; }; };\n};",
     "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"an infinite repeat period",
     "repeat 0 1e39 2 {\n  segment 0 1 { probe { name \"a\"; }; };\n};",
     "test:1: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"repetitions beyond the range of float",
     "repeat 0 3e38 3 {\n  segment 0 1 { probe { name \"a\"; }; };\n};",
     "test:1: std::invalid_argument (Sequencer::add_action)"},
    {"a fade colour beyond the range of float",
     "instant 2 {\n  fade {\n    color 0 0 1e39 1;\n  };\n};",
     "test:3: Qor::lexical_error (conversion of '1e39' to 32-bit floating-point)"},
    {"an action that misses a reference", "instant 2 {\n  probe { };\n};",
     "test:2: std::logic_error (null name)"},
    {"an unknown thing", "instant 2 {\n  use_stage { stage \"nowhere\"; };\n};",
     "test:2: Qor::key_error (\"nowhere\")"},
    {"a stage named as the view", "instant 2 {\n  use_stage { view \"stage\"; };\n};",
     "test:2: Qor::type_mismatch (expected: Qor::GL::View*\nactual: Qor::DemoScene::Stage*)"},
    {"use_stage without a view", "instant 2 {\n  use_stage { stage \"stage\"; };\n};",
     "test:2: std::logic_error (null view)"},
    {"use_stage without a stage", "instant 2 {\n  use_stage { view \"window\"; };\n};",
     "test:2: std::logic_error (null stage)"},
    {"set_camera without a camera", "instant 2 {\n  set_camera { stage \"stage\"; };\n};",
     "test:2: std::logic_error (null camera)"},
    {"set_camera without a stage", "instant 2 {\n  set_camera { camera \"default.camera\"; };\n};",
     "test:2: std::logic_error (null stage)"},
    {"a camera that the collection lacks",
     "instant 2 {\n  set_camera { camera \"nowhere.camera\"; };\n};",
     "test:2: Qor::key_error (\"nowhere.camera\")"},
    {"fade without an overlay", "instant 2 {\n  fade { color 0 0 0 1; };\n};",
     "test:2: std::logic_error (null overlay)"},
    {"a stage named as the overlay", "instant 2 {\n  fade { overlay \"stage\"; };\n};",
     "test:2: Qor::type_mismatch (expected: Qor::DemoScene::FadeOverlay*\nactual: "
     "Qor::DemoScene::Stage*)"},
    {"a fade colour of three numbers", "instant 2 {\n  fade { color 0 0 0; };\n};",
     "test:2: Qor::DataFile::invalid_signature (color iii)"},
    {"animate without a target", "instant 2 {\n  animate { stacked true; };\n};",
     "test:2: std::logic_error (null target)"},
    {"animate without an animation", "instant 2 {\n  animate { target \"stage.camera\"; };\n};",
     "test:2: std::logic_error (null animation)"},
    {"the window named as the animation's target",
     "instant 2 {\n  animate { target \"window\"; };\n};",
     "test:2: Qor::type_mismatch (expected: Qor::GL::Placeable*\nactual: Qor::GL::View*)"},
    {"an animation that the collection lacks",
     "instant 2 {\n  animate { animation \"nowhere.anim\"; };\n};",
     "test:2: Qor::key_error (\"nowhere.anim\")"},
    {"a repeat that would fill the memory",
     "repeat 0 1 4294967295 {\n  segment 0 1 { probe { name \"a\"; }; };\n};",
     "test:1: std::runtime_error (Repeat count too large)"},
};

class BadSequenceFile : public DemoTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadSequenceFile, IsRefused)
{
    // Comparing the whole string checks type, text and line at once, so rewording an exception or
    // changing where it is thrown shows up here.
    EXPECT_EQ(GL::Testing::load_error(Sequencer::Loader(demo.get_sequencer(), demo),
                                      GetParam().text),
              GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Errors, BadSequenceFile, testing::ValuesIn(bad_files));

// A load is not undone when it fails: whatever was entered before the error stays on the timeline
// and plays.
TEST_F(DemoTest, EntriesBeforeAnErrorStay)
{
    // The second segment fails at its apply, after its probe has been read, so "bad" still runs.
    // Reading stops there, and the third segment is not entered.
    files.add_object("show.seq", "segment 0 1 { probe { name \"kept\"; }; };\n"
                                 "segment 2 3 { probe { name \"bad\"; }; apply \"x\"; };\n"
                                 "segment 4 5 { probe { name \"never\"; }; };\n");
    // The key_error of the undefined name reaches the caller as a data_error, because it arose
    // while a file was being read.
    EXPECT_THROW(demo.load_sequence("show.seq"), DataFile::data_error);
    EXPECT_EQ(run_timeline(), (std::vector<std::string>{"kept 0 1", "bad 2 3"}));
}

// Here no file could be opened, so the key_error arrives as it is, without a source name or line.
TEST_F(DemoTest, MissingSequenceFile)
{
    // Written as try and catch because EXPECT_THROW would check the type but not the text.
    try {
        demo.load_sequence("show.seq");
        // FAIL returns from the test; without it a load that throws nothing would pass unnoticed.
        FAIL() << "loaded";
    } catch (const key_error &e) {
        // The text is the key in double quotes, so the quotes belong to the expected string.
        EXPECT_STREQ(e.what(), "\"show.seq\"");
    }
}

} // namespace
} // namespace Qor::DemoScene
