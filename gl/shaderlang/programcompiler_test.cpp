/*
 * Runs the whole compiler on small modules and compares the GLSL text, the syntax tree, the source
 * names or the error message with what is expected, without asking a GL context for its version.
 * The fixture holds a set of named modules that imports are opened through; tests that need only
 * built-in modules compile a text with a compiler of their own. Modules have to be added before
 * the compile that imports them, and results are read from the compiler afterwards. Source indexes
 * matter throughout: 0 is generated code, 1 the main module, and imports follow in the order in
 * which they are opened. Where the text alone proves little, the stages also go through the
 * validate and link helpers, which report errors as text.
 */
#include "gl/shaderlang/programcompiler.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "io/memory.h"
#include "strings/formatter.h"
#include "strings/utils.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

// Tests use the fixture in one of two ways: add_module, compile and then glsl or compiled for
// modules with imports of their own, or stages_of for a single text. The second leaves the
// compiler and files of the fixture untouched.
class ProgramCompilerTest : public PassTest {
protected:
    ProgramCompilerTest() { target(compiler); }

    // Calling this again before compile replaces the 4.50 that the constructor sets, which is how
    // a test asks for an older GLSL. All extensions count as supported, so what is written depends
    // on the version alone.
    static void target(ProgramCompiler &c, const Version &version = Version(4, 50))
    {
        c.set_target(version, [](const Extension &) { return true; });
    }

    // Compiles text as "main.glsl" with the modules added through add_module as imports.
    void compile(const std::string &text)
    {
        files.add_object("main.glsl", text.c_str());
        collection.add_source(files);
        // The main module is opened through the same collection as the imports, which also lets a
        // module import "main". The stream is owned here and only has to last for the compile.
        std::unique_ptr<IO::Seekable> io(collection.open_raw("main.glsl"));
        compiler.compile(*io, &collection, "main.glsl");
    }

    // Adding a name again puts the new text in place of the old one; the import chain test relies
    // on it. Callers with computed text keep the string alive themselves, as only a pointer is
    // passed on.
    void add_module(const std::string &name, const char *text) { files.add_object(name, text); }

    // The module is handed out as const, but format_stage takes a stage that it may change, hence
    // the cast. The reference points into the compiler's module, so it is good only until the next
    // compile.
    Stage &compiled(StageType type)
    {
        for (const Stage &s : compiler.get_module()->stages) {
            if (s.type == type)
                return const_cast<Stage &>(s);
        }
        // A missing stage ends the test with a message here instead of handing out a reference to
        // nothing.
        throw std::logic_error("no such stage in the compiled module");
    }

    std::string glsl(StageType type) { return ProgramCompiler::format_stage(compiled(type)); }

    // The lines of a GLSL text that declare with the interface qualifier.
    static std::vector<std::string> declarations(const std::string &glsl,
                                                 const std::string &interface)
    {
        std::vector<std::string> lines;
        for (const std::string &line : split(glsl, '\n')) {
            // The space keeps "in" from matching a line such as "int i;". Lines that begin with a
            // layout qualifier do not match, so an input with an explicit location is not listed.
            if (line.starts_with(interface + " "))
                lines.push_back(line);
        }
        return lines;
    }

    // The stages of a text compiled on its own, imports from the built-in modules.
    static std::map<StageType, std::string> stages_of(const std::string &text)
    {
        // A fresh compiler has no modules of the fixture to offer, so a text given here can import
        // built-in modules only.
        ProgramCompiler own;
        target(own);
        own.compile(text, "<string>");
        std::map<StageType, std::string> result;
        for (const Stage &s : own.get_module()->stages)
            result[s.type] = ProgramCompiler::format_stage(const_cast<Stage &>(s));
        return result;
    }

    // Gives versions a readable form in failures: major 1 and minor 40 become "1.40", and a
    // version that was never set reads "0.0".
    static std::string text(const Version &version)
    {
        return std::to_string(version.major) + "." + std::to_string(version.minor);
    }

    std::vector<StageType> stage_types() const
    {
        std::vector<StageType> types;
        for (const Stage &s : compiler.get_module()->stages)
            types.push_back(s.type);
        return types;
    }

    ProgramCompiler compiler;
    DataFile::BuiltinSource files;
    // Declared after files, so it is destroyed first and never outlives the source that was added
    // to it.
    DataFile::Collection collection;
};

// The import brings the fragment stage in before the vertex stage of the main module is merged.
// The order of the result must come from the stage types and not from the order of arrival,
// because previous links each stage to the one that feeds it.
TEST_F(ProgramCompilerTest, ImportedStagesMergeInStageOrderAndLink)
{
    add_module("shade.glsl", "#pragma QOR stage(fragment)\n"
                             "out vec4 frag_color;\n"
                             "void main() { frag_color = vec4(0.5); }\n");
    compile("import shade;\n"
            "#pragma QOR stage(vertex)\n"
            "in vec4 vertex;\n"
            "void main() { gl_Position = vertex; }\n");

    EXPECT_EQ(stage_types(), (std::vector<StageType>{VERTEX, FRAGMENT}));
    EXPECT_EQ(compiled(VERTEX).previous, nullptr);
    EXPECT_EQ(compiled(FRAGMENT).previous, &compiled(VERTEX));
    EXPECT_EQ(link(glsl(VERTEX), glsl(FRAGMENT)), "");
}

// First means first merged, neither highest nor topmost in the text. 1.30 wins over 1.50 for the
// shared section and 1.40 over 3.30 for the fragment stage, although "#version 150" stands above
// the import.
TEST_F(ProgramCompilerTest, StagesInheritTheFirstVersionGiven)
{
    add_module("old.glsl", "#version 130\n"
                           "#pragma QOR stage(fragment)\n"
                           "#version 140\n"
                           "out vec4 frag_color;\n"
                           "void main() { frag_color = vec4(1.0); }\n");
    compile("#version 150\n"
            "import old;\n"
            "#pragma QOR stage(vertex)\n"
            "void main() { gl_Position = vec4(0.0); }\n"
            "#pragma QOR stage(fragment)\n"
            "#version 330\n");
    // The imported module is merged first, so its versions win; the vertex stage has none of its
    // own and takes the shared one, which the import also set first.
    EXPECT_EQ(text(compiled(FRAGMENT).required_version), "1.40");
    EXPECT_EQ(text(compiled(VERTEX).required_version), "1.30");
}

TEST_F(ProgramCompilerTest, WithoutAnyVersionOnlyTheLegacyConversionSetsOne)
{
    // Replaces the fixture's 4.50 target. At 1.20 this vertex stage needs nothing newer, so its
    // version stays at 0.0, meaning unset.
    target(compiler, Version(1, 20));
    compile("#pragma QOR stage(vertex)\n"
            "void main() { gl_Position = vec4(0.0); }\n");
    EXPECT_EQ(text(compiled(VERTEX).required_version), "0.0");
}

// Each pass depends on the one before: the import lands ahead of its user, the shared code is
// cloned into both stages and reordered behind the interface, the output declared inside the
// vertex function becomes an interface variable that the fragment stage picks up by name, the
// passthrough forwards the vertex inputs under the stage prefix, what a stage does not use goes,
// and the precision qualifiers go.
TEST_F(ProgramCompilerTest, GenerationPassesRunInOrder)
{
    add_module("tint.glsl", "uniform vec4 tint;\n"
                            "vec4 tinted(vec4 c) { return c*tint; }\n");
    compile("import tint;\n"
            "#version 330\n"
            "precision highp float;\n"
            "#pragma QOR stage(vertex)\n"
            "layout(location=0) in vec4 vertex;\n"
            "layout(location=3) in vec4 color;\n"
            "void main()\n"
            "{\n"
            "  out highp float depth = vertex.z;\n"
            "  gl_Position = vertex;\n"
            "  passthrough;\n"
            "}\n"
            "#pragma QOR stage(fragment)\n"
            "layout(location=0) out vec4 frag_color;\n"
            "void main()\n"
            "{\n"
            "  frag_color = tinted(color)*depth;\n"
            "}\n");
    EXPECT_EQ(glsl(VERTEX), "#version 330\n"
                            "#line 5 1\n"
                            "layout(location=0) in vec4 vertex;\n"
                            "layout(location=3) in vec4 color;\n"
                            "#line 1 0\n"
                            "out vec4 _vs_out_color;\n"
                            "out float depth;\n"
                            "#line 7 1\n"
                            "void main()\n"
                            "{\n"
                            "  depth = vertex.z;\n"
                            "  gl_Position = vertex;\n"
                            "#line 1 0\n"
                            "  _vs_out_color = color;\n"
                            "}");
    // Source 2 is tint.glsl. Its function stands on one line but is printed over several, so the
    // directive is repeated before the body to bring the count back to 2. The fragment stage reads
    // color, which the passthrough forwarded, and so gets the prefixed name, while depth was
    // declared as an output by the vertex stage and keeps its own.
    EXPECT_EQ(glsl(FRAGMENT), "#version 330\n"
                              "#line 1 2\n"
                              "uniform vec4 tint;\n"
                              "#line 14 1\n"
                              "layout(location=0) out vec4 frag_color;\n"
                              "#line 1 0\n"
                              "in vec4 _vs_out_color;\n"
                              "in float depth;\n"
                              "#line 2 2\n"
                              "vec4 tinted(vec4 c)\n"
                              "{\n"
                              "#line 2 2\n"
                              "  return c*tint;\n"
                              "}\n"
                              "#line 15 1\n"
                              "void main()\n"
                              "{\n"
                              "  frag_color = tinted(_vs_out_color)*depth;\n"
                              "}");
    EXPECT_EQ(link(glsl(VERTEX), glsl(FRAGMENT)), "");
}

// The uniform is read only by a function that nothing calls: it can only go in the round after
// the function went, so optimisation has to start over after each removal.
TEST_F(ProgramCompilerTest, RemovalsStartOptimisationOver)
{
    compile("#version 330\n"
            "uniform float unread;\n"
            "float scaled(float x) { return x*unread; }\n"
            "#pragma QOR stage(fragment)\n"
            "layout(location=0) out vec4 frag_color;\n"
            "void main() { frag_color = vec4(1.0); }\n");
    EXPECT_EQ(glsl(FRAGMENT), "#version 330\n"
                              "#line 5 1\n"
                              "layout(location=0) out vec4 frag_color;\n"
                              "void main()\n"
                              "{\n"
                              "#line 6 1\n"
                              "  frag_color = vec4(1.0);\n"
                              "}");
}

TEST_F(ProgramCompilerTest, EveryStageGetsItsOwnCopyOfTheSharedCode)
{
    compile("uniform vec4 tint;\n"
            "#pragma QOR stage(vertex)\n"
            "void main() { gl_Position = tint; }\n"
            "#pragma QOR stage(fragment)\n"
            "out vec4 frag_color;\n"
            "void main() { frag_color = tint; }\n");
    const Statement *shared = compiler.get_module()->shared.content.body.front().get();
    const Statement *in_vertex = compiled(VERTEX).content.body.front().get();
    const Statement *in_fragment = compiled(FRAGMENT).content.body.front().get();
    EXPECT_NE(in_vertex, shared);
    EXPECT_NE(in_fragment, shared);
    EXPECT_NE(in_vertex, in_fragment);
    // The lookup table of a stage has to point at that stage's own copy. Were it left pointing at
    // the shared statement, a pass that follows it would change or remove a node outside the stage
    // it works on. Both sides are compared as Statement pointers, because the table holds pointers
    // to a derived type.
    EXPECT_EQ(static_cast<const Statement *>(compiled(VERTEX).content.variables.at("tint")), in_vertex);
    EXPECT_EQ(static_cast<const Statement *>(compiled(FRAGMENT).content.variables.at("tint")),
              in_fragment);
}

TEST_F(ProgramCompilerTest, DiamondImportsAreReadOnceAheadOfTheirUsers)
{
    add_module("base.glsl", "uniform float base;\n");
    add_module("left.glsl", "import base;\nuniform float left;\n");
    // Imports main as well, which closes a cycle. A module already read is not read again, so the
    // cycle ends here instead of recursing.
    add_module("right.glsl", "import base;\nimport main;\nuniform float right;\n");
    compile("import left;\n"
            "import right;\n"
            "#pragma QOR stage(fragment)\n"
            "out vec4 frag_color;\n"
            "void main() { frag_color = vec4(base, left, right, 1.0); }\n");

    // Names are recorded when a module is opened, so left comes before the base that it imports.
    // The position in this list, counted from 1, is the source index that #line directives use.
    EXPECT_EQ(compiler.get_source_names(),
              (std::vector<std::string>{"main.glsl", "left.glsl", "base.glsl", "right.glsl"}));
    std::vector<std::string> uniforms;
    for (const auto &statement : compiler.get_module()->shared.content.body)
        uniforms.push_back(dynamic_cast<const VariableDeclaration &>(*statement).name);
    // Content is in the opposite order: a module's statements are appended after those of its
    // imports, which puts base ahead of left. GLSL needs that, since a name must be declared
    // before its use.
    EXPECT_EQ(uniforms, (std::vector<std::string>{"base", "left", "right"}));
    EXPECT_EQ(validate(glsl(FRAGMENT), FRAGMENT), "");
}

// Refused at the import, in the main module or in one that it imports.
TEST_F(ProgramCompilerTest, MissingImportNamesTheModuleAtItsImport)
{
    add_module("shading.glsl", "uniform float gain;\n\nimport common_lighting;\n");
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"import common_lighting;\n", "main.glsl:1: module common_lighting not found"},
        {"uniform float level;\nimport shading;\n",
         "shading.glsl:3: module common_lighting not found"},
    };
    for (const auto &c : cases) {
        try {
            compile(c.text);
            // Records the failure and goes on, whereas FAIL would return and skip the remaining
            // case.
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

// Each module of a chain of imports takes a level of the stack: a chain as deep as the limit
// compiles, and the import one beyond it is refused at its line, naming the module.
TEST_F(ProgramCompilerTest, ImportChainsEndAtTheDepthLimit)
{
    const unsigned limit = ProgramCompiler::max_import_depth;
    // A deque keeps its elements in place when more are pushed, so the pointers given to
    // add_module stay good. A vector would move the strings as it grows, and short ones keep their
    // characters inside the string object itself.
    std::deque<std::string> texts;
    for (unsigned i = 1; i <= limit; ++i) {
        texts.push_back(format("uniform float u%d;\n", i));
        add_module(format("imp%d.glsl", i), texts.back().c_str());
    }
    // Replaces all modules but the last with ones that import their successor: imp1 imports imp2
    // and so on up to imp255, while imp256 keeps its text without an import and ends the chain.
    for (unsigned i = 1; i < limit; ++i) {
        texts.push_back(format("import imp%d;\nuniform float u%d;\n", i + 1, i));
        add_module(format("imp%d.glsl", i), texts.back().c_str());
    }
    compile("import imp1;\n");
    // The 256 modules of the chain and the main module make 257 names, and the last one opened is
    // the deepest.
    EXPECT_EQ(compiler.get_source_names().size(), limit + 1);
    EXPECT_EQ(compiler.get_source_names().back(), format("imp%d.glsl", limit));

    // Makes the last module import one more, imp257, which was never added. The error expected is
    // about depth and not about a missing module, so the depth is checked before the module is
    // looked up.
    texts.push_back(format("uniform float u%d;\nimport imp%d;\n", limit, limit + 1));
    add_module(format("imp%d.glsl", limit), texts.back().c_str());
    try {
        compile("import imp1;\n");
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(error.what(), format("imp%d.glsl:2: import of imp%d nested deeper than %d modules",
                                       limit, limit + 1, limit));
    }
}

TEST_F(ProgramCompilerTest, ParseErrorsOfImportsNameTheirFile)
{
    add_module("broken.glsl", "uniform float a;\nuniform 3;\n");
    try {
        compile("import broken;\n");
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        // The message carries the line within the imported file and not the line of the import in
        // main.glsl, which would be 1.
        EXPECT_STREQ(error.what(), "broken.glsl:2: Syntax error at '3': expected an identifier");
    }
}

// The shared section's "passthrough;" reaches the geometry stage without the vertex index that
// the geometry form needs.
TEST_F(ProgramCompilerTest, SharedPassthroughInAGeometryStageIsRefusedAtItsLine)
{
    try {
        // No function here is called and the geometry stage is empty, yet the compile is refused:
        // the shared section is copied into the stage, and the check comes before unused functions
        // are removed.
        stages_of("void n() { passthrough; }\n#pragma QOR stage(geometry)\n");
        ADD_FAILURE() << "compiled";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(),
                     "<string>:1: passthrough needs a vertex index in the geometry stage");
    }

    // The same function is fine in the vertex stage, which calls it, and the geometry stage's own
    // passthrough has its index. Only the copy of the shared function in the geometry stage is at
    // fault, and the message points at where that was written, not at the stage.
    add_module("forward.glsl", "uniform float a;\n"
                               "void forward() { passthrough; }\n");
    try {
        compile("import forward;\n"
                "#pragma QOR stage(vertex)\n"
                "void main() { forward(); }\n"
                "#pragma QOR stage(geometry)\n"
                "void main() { passthrough[0]; }\n");
        ADD_FAILURE() << "compiled";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(),
                     "forward.glsl:2: passthrough needs a vertex index in the geometry stage");
    }
}

TEST_F(ProgramCompilerTest, TextFormImportsBuiltinModules)
{
    ProgramCompiler text_compiler;
    target(text_compiler);
    text_compiler.compile("import postprocess;\n", "<string>");
    // The import names a module without its ending, and the recorded name carries it, so positions
    // in messages are names of files.
    EXPECT_EQ(text_compiler.get_source_names(),
              (std::vector<std::string>{"<string>", "postprocess.glsl"}));
}

TEST_F(ProgramCompilerTest, SecondCompileStartsFromNothing)
{
    ProgramCompiler twice;
    target(twice);
    twice.compile("import postprocess;\n", "first");
    const std::size_t imported = twice.get_module()->shared.content.body.size();
    // Without this the comparison at the end could hold for two empty bodies and prove nothing.
    ASSERT_GT(imported, 0U);
    twice.compile("import postprocess;\n", "second");
    EXPECT_EQ(twice.get_source_names(), (std::vector<std::string>{"second", "postprocess.glsl"}));
    // Content left over from the first compile would show as twice the number of statements, and a
    // module still counted as read would show as none.
    EXPECT_EQ(twice.get_module()->shared.content.body.size(), imported);
}

TEST_F(ProgramCompilerTest, SharedOnlyModuleHasNoStages)
{
    compile("uniform float a;\n");
    EXPECT_TRUE(compiler.get_module()->stages.empty());
}

TEST(ProgramCompilerLogTest, PositionsBecomeFileAndLine)
{
    ProgramCompiler compiler;
    compiler.set_target(Version(4, 50), [](const Extension &) { return true; });
    // Fixes the indexes used below: 1 is main.glsl and 2 is postprocess.glsl. Index 0 becomes
    // "<generated>", and 3 is past the end and becomes "<unknown>".
    compiler.compile("import postprocess;\n", "main.glsl");
    struct Case {
        const char *driver;
        const char *rewritten;
    };
    // Drivers write a position as 0(12), as ERROR: 1:7: or as 0:12(5):, and all three come out in
    // one form, without the column. Lines without a position pass through, and so does one whose
    // number is too large for an index. Empty lines are dropped and each line kept ends in a
    // newline, but an empty log stays empty.
    for (const Case &c : {
             Case{"0(12) : error C1008: undefined variable", "<generated>:12: error C1008: undefined variable\n"},
             Case{"1(3) : warning: x", "main.glsl:3: warning: x\n"},
             Case{"ERROR: 1:7: 'x' : undeclared identifier", "main.glsl:7: 'x' : undeclared identifier\n"},
             Case{"ERROR: 2:5: syntax error", "postprocess.glsl:5: syntax error\n"},
             Case{"0:12(5): error: `x' undeclared", "<generated>:12: error: `x' undeclared\n"},
             Case{"2:9(14): error: type mismatch", "postprocess.glsl:9: error: type mismatch\n"},
             Case{"3:1(1): error: far", "<unknown>:1: error: far\n"},
             Case{"ERROR: 99999999999:1: huge", "ERROR: 99999999999:1: huge\n"},
             Case{"error: linking failed", "error: linking failed\n"},
             Case{"\n\nfirst\n\n0:2(1): error: second\n", "first\n<generated>:2: error: second\n"},
             Case{"", ""},
         })
        EXPECT_EQ(compiler.rewrite_log(c.driver), c.rewritten) << c.driver;
}

// Mesa gives some errors after a #line directive as source 0 with the directive's numbering:
// the compiled text tells which module numbers a line so, when only one does.
TEST(ProgramCompilerLogTest, GeneratedLinesNameTheOnlyModuleNumberingThem)
{
    ProgramCompiler compiler;
    compiler.set_target(Version(4, 50), [](const Extension &) { return true; });
    compiler.compile("import postprocess;\n", "main.glsl");
    const std::string body = "out float a;\n" // 2 of source 0
                             "#line %d 2\n"
                             "uniform float b;\n" // 20 and 21 of postprocess.glsl
                             "uniform float c;\n"
                             "#line %d 1\n"
                             "void main()\n" // 2 and 3 of main.glsl
                             "{\n"
                             "#line %d 1\n"
                             "  x = 1;\n" // 21 and 22 of main.glsl
                             "}\n";
    // The directive numbers the next line from GLSL 3.30 on, the one after it before.
    for (const std::string &glsl :
         {"#version 330\n" + format(body, 20, 2, 21), "#version 150\n" + format(body, 19, 1, 20)}) {
        // The first 12 characters are exactly "#version 330" or "#version 150", enough to tell the
        // two runs apart.
        SCOPED_TRACE(glsl.substr(0, 12));
        struct Case {
            const char *driver;
            const char *rewritten;
        };
        // Both texts number their lines alike: source 0 has 2, postprocess.glsl has 20 and 21,
        // main.glsl has 2, 3, 21 and 22. So 20 can only be postprocess.glsl and 22 only main.glsl,
        // while 2 and 21 have two owners and stay "<generated>". The third line of the text is a
        // directive itself and lays no claim to 3, which leaves that number to main.glsl.
        for (const Case &c : {
                 Case{"0:20(3): error: x", "postprocess.glsl:20: error: x\n"},
                 Case{"0:3(1): error: x", "main.glsl:3: error: x\n"},
                 Case{"ERROR: 0:22: x", "main.glsl:22: x\n"},
                 // Lines of two sources, or none.
                 Case{"0:2(1): error: x", "<generated>:2: error: x\n"},
                 Case{"0:21(1): error: x", "<generated>:21: error: x\n"},
                 Case{"0:40(1): error: x", "<generated>:40: error: x\n"},
                 // A source that the driver names stays.
                 Case{"1:20(1): error: x", "main.glsl:20: error: x\n"},
             })
            EXPECT_EQ(compiler.rewrite_log(c.driver, glsl), c.rewritten) << c.driver;
    }
}

TEST_F(ProgramCompilerTest, BuiltinProgramModulesLink)
{
    for (const char *name : {"unlit", "phong", "singlepass", "colorcurve", "bloom_blur",
                             "bloom_combine", "ambientocclusion_occlude",
                             "ambientocclusion_combine"}) {
        // Looking up a stage that is missing in this map gives an empty text, so a module that
        // lost a stage reaches the link check as an empty shader.
        auto program = stages_of(std::string("import ") + name + ";\n");
        EXPECT_EQ(link(program[VERTEX], program[FRAGMENT]), "") << name;
    }
}

// Switched-off features leave no code behind, and no interface that nothing reads.
TEST_F(ProgramCompilerTest, UnlitSwitchesFoldAway)
{
    auto plain = stages_of("import unlit;\n");
    EXPECT_EQ(plain[FRAGMENT].find("apply_fog"), std::string::npos) << plain[FRAGMENT];
    EXPECT_EQ(plain[FRAGMENT].find("fog_density"), std::string::npos) << plain[FRAGMENT];
    EXPECT_EQ(plain[FRAGMENT].find("texture("), std::string::npos) << plain[FRAGMENT];
    EXPECT_NE(plain[FRAGMENT].find("vec4(1.0)"), std::string::npos) << plain[FRAGMENT];
    // The one output left is read by the vertex stage itself.
    EXPECT_EQ(declarations(plain[FRAGMENT], "in"), std::vector<std::string>{}) << plain[FRAGMENT];
    EXPECT_EQ(declarations(plain[VERTEX], "out"), std::vector<std::string>{"out vec4 eye_vertex;"})
        << plain[VERTEX];

    // Setting the constant after the import turns the feature on. The texture lookup then survives
    // in the fragment stage, and with it the forwarded coordinate that it reads, which has to be
    // an output of the vertex stage again.
    auto sampled = stages_of("import unlit;\nconst bool use_diffuse_map = true;\n");
    EXPECT_NE(sampled[FRAGMENT].find("texture(diffuse_map, _vs_out_texcoord.xy)"),
              std::string::npos)
        << sampled[FRAGMENT];
    EXPECT_NE(sampled[VERTEX].find("out vec4 _vs_out_texcoord;"), std::string::npos)
        << sampled[VERTEX];
    EXPECT_EQ(link(sampled[VERTEX], sampled[FRAGMENT]), "");
}

// An input that optimisation leaves unread goes, and with it the output that fed it; an output
// that a read input links to stays.
TEST_F(ProgramCompilerTest, UnreadInputsGoWithTheirOutputs)
{
    // Three outputs with three fates: declared has a matching input that nothing reads, shade is
    // read only under a condition that folds to false, and kept is really read. The first two can
    // go from the vertex stage only after the fragment stage has been optimised.
    auto program = stages_of("#version 330\n"
                             "const bool shaded = false;\n"
                             "#pragma QOR stage(vertex)\n"
                             "layout(location=0) in vec4 vertex;\n"
                             "out vec4 declared;\n"
                             "void main()\n"
                             "{\n"
                             "  declared = vertex;\n"
                             "  out float shade = vertex.z;\n"
                             "  out float kept = vertex.w;\n"
                             "  gl_Position = vertex;\n"
                             "}\n"
                             "#pragma QOR stage(fragment)\n"
                             "in vec4 declared;\n"
                             "layout(location=0) out vec4 frag_color;\n"
                             "void main()\n"
                             "{\n"
                             "  frag_color = vec4(kept);\n"
                             "  if (shaded)\n"
                             "    frag_color *= shade;\n"
                             "}\n");
    for (StageType type : {VERTEX, FRAGMENT}) {
        EXPECT_EQ(program[type].find("declared"), std::string::npos) << program[type];
        // The search also matches "shaded", so the constant has to be gone as well once the
        // condition that read it is folded.
        EXPECT_EQ(program[type].find("shade"), std::string::npos) << program[type];
        EXPECT_NE(program[type].find("float kept;"), std::string::npos) << program[type];
    }
    EXPECT_EQ(link(program[VERTEX], program[FRAGMENT]), "");
}

// Overloads are told apart by their parameters, in either order: a call never takes another
// overload's body.
TEST_F(ProgramCompilerTest, OverloadsKeepTheirOwnBodies)
{
    const std::string half = "float f(float x) { return x*0.5; }\n";
    const std::string quarter = "float f() { return 0.25; }\n";
    for (const std::string &functions : {half + quarter, quarter + half}) {
        SCOPED_TRACE(functions);
        auto program = stages_of("#version 330\n"
                                 "#pragma QOR stage(fragment)\n"
                                 "layout(location=0) out vec4 frag_color;\n" +
                                 functions +
                                 "void main() { frag_color = vec4(f(1.5), f(), 0.0, 1.0); }\n");
        std::string fragment = program[FRAGMENT];
        EXPECT_NE(fragment.find("float f(float x)\n{\n"), std::string::npos) << fragment;
        EXPECT_NE(fragment.find("  return x*0.5;\n}"), std::string::npos) << fragment;
        // Only the function without parameters is inlined, as its value 0.25, while f(1.5) remains
        // a call. A lookup by name alone could put 0.25 in place of both, or drop the body that
        // the remaining call needs.
        EXPECT_NE(fragment.find("frag_color = vec4(f(1.5), 0.25, 0.0, 1.0);"), std::string::npos)
            << fragment;
        EXPECT_EQ(validate(fragment, FRAGMENT), "") << fragment;
    }
}

TEST_F(ProgramCompilerTest, OverloadsOfOneParameterCountGoByArgumentType)
{
    auto program = stages_of("#version 330\n"
                             "uniform vec2 offset;\n"
                             "float g(float x) { return x; }\n"
                             "float g(vec2 v) { return v.y; }\n"
                             "float g(int i) { return 2.0; }\n"
                             "#pragma QOR stage(fragment)\n"
                             "layout(location=0) out vec4 frag_color;\n"
                             "void main() { frag_color = vec4(g(1.5), g(offset), g(3), 1.0); }\n");
    // Each call binds its own overload, so none goes as unused.
    for (const char *overload : {"float g(float x)", "float g(vec2 v)", "float g(int i)"})
        EXPECT_NE(program[FRAGMENT].find(overload), std::string::npos) << program[FRAGMENT];
    // The text still contains calls by the shared name, so GLSL's own overload rules must accept
    // it too.
    EXPECT_EQ(validate(program[FRAGMENT], FRAGMENT), "");

    // Through built-in functions, an enclosing call goes by the overload its argument took.
    auto nested = stages_of("#version 330\n"
                            "uniform vec2 offset;\n"
                            "vec2 h(float x) { return vec2(x, 2.0); }\n"
                            "float h(vec2 v) { return v.y; }\n"
                            "#pragma QOR stage(fragment)\n"
                            "layout(location=0) out vec4 frag_color;\n"
                            "void main() { frag_color = vec4(h(abs(h(offset.x)))); }\n");
    // Worked from the inside: offset.x is a float, so the inner call takes the first overload and
    // gives a vec2, abs keeps the vec2, and the outer call therefore takes the second. If the type
    // were lost on the way through abs, one of the two could not be bound.
    for (const char *overload : {"vec2 h(float x)", "float h(vec2 v)"})
        EXPECT_NE(nested[FRAGMENT].find(overload), std::string::npos) << nested[FRAGMENT];
    EXPECT_EQ(validate(nested[FRAGMENT], FRAGMENT), "");

    // What cannot be told apart is refused, not guessed.
    try {
        stages_of("float g(float x) { return x; }\n"
                  "float g(vec2 v) { return v.y; }\n"
                  "#pragma QOR stage(fragment)\n"
                  "uniform sampler2D image;\n"
                  "out vec4 frag_color;\n"
                  "void main()\n"
                  "{\n"
                  "  frag_color = vec4(g(textureSize(image, 0)));\n"
                  "}\n");
        FAIL() << "compiled";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "<string>:8: Call of overloaded function 'g' is ambiguous");
    }
}

// A parameter hides a global of its name in its own function only.
TEST_F(ProgramCompilerTest, ParametersBelongToTheirFunction)
{
    // Both parameters of dim share their name with something outside: level with the uniform,
    // shade with the vertex stage's output. If they counted beyond dim, main's level and shade
    // would bind to them, the uniform would look unused and go, and shade would not become an
    // input.
    auto program = stages_of("#version 330\n"
                             "#pragma QOR stage(vertex)\n"
                             "layout(location=0) in vec4 vertex;\n"
                             "void main()\n"
                             "{\n"
                             "  out float shade = vertex.z;\n"
                             "  gl_Position = vertex;\n"
                             "}\n"
                             "#pragma QOR stage(fragment)\n"
                             "uniform float level;\n"
                             "layout(location=0) out vec4 frag_color;\n"
                             "float dim(float level, float shade) { return level*shade*0.5; }\n"
                             "void main()\n"
                             "{\n"
                             "  frag_color = vec4(dim(2.0, 1.0), dim(level, 3.0), shade, 1.0);\n"
                             "}\n");
    EXPECT_NE(program[FRAGMENT].find("uniform float level;"), std::string::npos)
        << program[FRAGMENT];
    EXPECT_NE(program[FRAGMENT].find("in float shade;"), std::string::npos) << program[FRAGMENT];
    EXPECT_EQ(link(program[VERTEX], program[FRAGMENT]), "");
}

// Mesa refuses a variable index into an unsized gl_ClipDistance, and GLSL an array of size 0.
TEST_F(ProgramCompilerTest, ClipDistancesAreSizedByThePlaneCount)
{
    auto vertex_of = [](const std::string &text) {
        ProgramCompiler c;
        target(c);
        c.compile(text, "<string>");
        for (const Stage &s : c.get_module()->stages) {
            if (s.type == VERTEX)
                return ProgramCompiler::format_stage(const_cast<Stage &>(s));
        }
        return std::string();
    };
    const std::string clipped = vertex_of("import unlit;\nconst int max_clip_planes = 2;\n");
    // The size is written as the name of the constant and not as 2, so the constant must stay
    // declared ahead of it.
    EXPECT_NE(clipped.find("out float gl_ClipDistance[max_clip_planes];"), std::string::npos)
        << clipped;
    // The loop is kept with its variable index, which is the very case that needs the sized
    // declaration.
    EXPECT_NE(clipped.find("gl_ClipDistance[i] = "), std::string::npos) << clipped;
    // With no planes asked for, both the loop and the declaration have to vanish, as either would
    // bring the name back into the text.
    const std::string unclipped = vertex_of("import unlit;\n");
    EXPECT_EQ(unclipped.find("gl_ClipDistance"), std::string::npos) << unclipped;
}

TEST(ShaderlibTest, EveryModuleOpensByItsFileName)
{
    DataFile::BuiltinSource &source = get_shaderlib();
    // Repeated calls must give the same object, since callers add it to their collections by
    // reference.
    EXPECT_EQ(&source, &get_shaderlib());
    // The list also holds modules that are no programs by themselves, such as common.glsl, which
    // the tests of whole programs reach only through imports, if at all.
    for (const char *name : {"colorcurve.glsl", "bloom_combine.glsl", "ambientocclusion.glsl",
                             "ambientocclusion_occlude.glsl", "bloom_blur.glsl", "unlit.glsl",
                             "qor_interface.glsl", "phong.glsl", "postprocess.glsl",
                             "singlepass.glsl", "ambientocclusion_combine.glsl", "bloom.glsl",
                             "common.glsl", "vertex_transform.glsl"}) {
        std::unique_ptr<IO::Seekable> io(source.open(name));
        // Stops the test before the stream is used when a name does not open.
        ASSERT_TRUE(io) << name;
        ProgramParser parser;
        // The module is parsed without a compile, so a failure here points at its own syntax and
        // not at name resolution or a later pass.
        EXPECT_NO_THROW(parser.parse(*io, name, 1)) << name;
    }
}

} // namespace
} // namespace Qor::GL
