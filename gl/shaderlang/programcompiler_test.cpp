#include "gl/shaderlang/programcompiler.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/shaderlib.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class ProgramCompilerTest : public PassTest {
protected:
    ProgramCompilerTest() { target(compiler); }

    static void target(ProgramCompiler &c, const Version &version = Version(4, 50))
    {
        c.set_target(version, [](const Extension &) { return true; });
    }

    // Compiles text as "main.glsl" with the modules added through add_module as imports.
    void compile(const std::string &text)
    {
        files.add_object("main.glsl", text.c_str());
        collection.add_source(files);
        std::unique_ptr<IO::Seekable> io(collection.open_raw("main.glsl"));
        compiler.compile(*io, &collection, "main.glsl");
    }

    void add_module(const std::string &name, const char *text) { files.add_object(name, text); }

    Stage &compiled(StageType type)
    {
        for (const Stage &s : compiler.get_module()->stages) {
            if (s.type == type)
                return const_cast<Stage &>(s);
        }
        throw std::logic_error("no such stage in the compiled module");
    }

    std::string glsl(StageType type) { return ProgramCompiler::format_stage(compiled(type)); }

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
    DataFile::Collection collection;
};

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
    EXPECT_EQ(static_cast<const Statement *>(compiled(VERTEX).content.variables.at("tint")), in_vertex);
    EXPECT_EQ(static_cast<const Statement *>(compiled(FRAGMENT).content.variables.at("tint")),
              in_fragment);
}

TEST_F(ProgramCompilerTest, DiamondImportsAreReadOnceAheadOfTheirUsers)
{
    add_module("base.glsl", "uniform float base;\n");
    add_module("left.glsl", "import base;\nuniform float left;\n");
    add_module("right.glsl", "import base;\nimport main;\nuniform float right;\n");
    compile("import left;\n"
            "import right;\n"
            "#pragma QOR stage(fragment)\n"
            "out vec4 frag_color;\n"
            "void main() { frag_color = vec4(base, left, right, 1.0); }\n");

    EXPECT_EQ(compiler.get_source_names(),
              (std::vector<std::string>{"main.glsl", "left.glsl", "base.glsl", "right.glsl"}));
    std::vector<std::string> uniforms;
    for (const auto &statement : compiler.get_module()->shared.content.body)
        uniforms.push_back(dynamic_cast<const VariableDeclaration &>(*statement).name);
    EXPECT_EQ(uniforms, (std::vector<std::string>{"base", "left", "right"}));
    EXPECT_EQ(validate(glsl(FRAGMENT), FRAGMENT), "");
}

TEST_F(ProgramCompilerTest, MissingImportNamesTheModule)
{
    try {
        compile("import common_lighting;\n");
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "module common_lighting not found");
    }
}

TEST_F(ProgramCompilerTest, ParseErrorsOfImportsNameTheirFile)
{
    add_module("broken.glsl", "uniform float a;\nuniform 3;\n");
    try {
        compile("import broken;\n");
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "broken.glsl:2: Syntax error at '3': expected an identifier");
    }
}

TEST_F(ProgramCompilerTest, TextFormImportsBuiltinModules)
{
    ProgramCompiler text_compiler;
    target(text_compiler);
    text_compiler.compile("import postprocess;\n", "<string>");
    EXPECT_EQ(text_compiler.get_source_names(),
              (std::vector<std::string>{"<string>", "postprocess.glsl"}));
}

TEST_F(ProgramCompilerTest, SecondCompileStartsFromNothing)
{
    ProgramCompiler twice;
    target(twice);
    twice.compile("import postprocess;\n", "first");
    const std::size_t imported = twice.get_module()->shared.content.body.size();
    ASSERT_GT(imported, 0U);
    twice.compile("import postprocess;\n", "second");
    EXPECT_EQ(twice.get_source_names(), (std::vector<std::string>{"second", "postprocess.glsl"}));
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
    compiler.compile("import postprocess;\n", "main.glsl");
    struct Case {
        const char *driver;
        const char *rewritten;
    };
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

TEST_F(ProgramCompilerTest, BuiltinProgramModulesLink)
{
    for (const char *name : {"unlit", "phong", "singlepass", "colorcurve", "bloom_blur",
                             "bloom_combine", "ambientocclusion_occlude",
                             "ambientocclusion_combine"}) {
        ProgramCompiler c;
        target(c);
        c.compile(std::string("import ") + name + ";\n", "<string>");
        std::string vertex, fragment;
        for (const Stage &s : c.get_module()->stages)
            (s.type == VERTEX ? vertex : fragment) = ProgramCompiler::format_stage(const_cast<Stage &>(s));
        EXPECT_EQ(link(vertex, fragment), "") << name;
    }
}

// Switched-off features leave no code behind.
TEST_F(ProgramCompilerTest, UnlitSwitchesFoldAway)
{
    auto fragment_of = [](const std::string &text) {
        ProgramCompiler unlit;
        target(unlit);
        unlit.compile(text, "<string>");
        for (const Stage &s : unlit.get_module()->stages) {
            if (s.type == FRAGMENT)
                return ProgramCompiler::format_stage(const_cast<Stage &>(s));
        }
        return std::string();
    };
    std::string plain = fragment_of("import unlit;\n");
    // Inputs stay declared; no code reads them.
    EXPECT_EQ(plain.find("apply_fog"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("fog_density"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("*_vs_out_color"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("texture("), std::string::npos) << plain;
    EXPECT_NE(plain.find("vec4(1.0)"), std::string::npos) << plain;

    std::string sampled = fragment_of("import unlit;\nconst bool use_diffuse_map = true;\n");
    EXPECT_NE(sampled.find("texture(diffuse_map, _vs_out_texcoord.xy)"), std::string::npos)
        << sampled;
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
    EXPECT_NE(clipped.find("out float gl_ClipDistance[max_clip_planes];"), std::string::npos)
        << clipped;
    EXPECT_NE(clipped.find("gl_ClipDistance[i] = "), std::string::npos) << clipped;
    const std::string unclipped = vertex_of("import unlit;\n");
    EXPECT_EQ(unclipped.find("gl_ClipDistance"), std::string::npos) << unclipped;
}

TEST(ShaderlibTest, EveryModuleOpensByItsFileName)
{
    DataFile::BuiltinSource &source = get_shaderlib();
    EXPECT_EQ(&source, &get_shaderlib());
    for (const char *name : {"colorcurve.glsl", "bloom_combine.glsl", "ambientocclusion.glsl",
                             "ambientocclusion_occlude.glsl", "bloom_blur.glsl", "unlit.glsl",
                             "qor_interface.glsl", "phong.glsl", "postprocess.glsl",
                             "singlepass.glsl", "ambientocclusion_combine.glsl", "bloom.glsl",
                             "common.glsl"}) {
        std::unique_ptr<IO::Seekable> io(source.open(name));
        ASSERT_TRUE(io) << name;
        ProgramParser parser;
        EXPECT_NO_THROW(parser.parse(*io, name, 1)) << name;
    }
}

} // namespace
} // namespace Qor::GL
