/*
 * Runs small shader programs through the passes that lead up to LegacyConverter and checks the
 * GLSL that comes out for targets from 1.10 to 4.60. convert() parses a text and rewrites its
 * stages in place; the tests then read them back through stage(). expect_program() compares both
 * printed stages exactly and also has them validated and linked, so those golden texts must be
 * GLSL the validator takes. Other tests look for pieces of the print, or at a stage's required
 * extensions, locations and output map. A null extension list means everything is supported and an
 * empty one means nothing is, and many expectations hinge on that difference.
 */
#include "gl/shaderlang/legacyconverter.h"

#include "gl/extensions/arb_explicit_attrib_location.h"
#include "gl/extensions/arb_gpu_shader5.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/extensions/unsupported_extension.h"
#include "gl/shaderlang/functionresolver.h"
#include "gl/shaderlang/interfacegenerator.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/variableresolver.h"
#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class LegacyConverterTest : public PassTest {
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // The names are keyed by the address of the extension object, the same addresses that the
        // tests list as supported and compare in required_extensions.
        for (Extension *known : {&ARB_explicit_attrib_location, &ARB_gpu_shader5,
                                 &ARB_uniform_buffer_object, &EXT_gpu_shader4, &EXT_texture_array})
            extension_names[known] = known->get_name();
    }

    // Resolves, generates and converts every stage for the target, as the compiler does.
    // Extensions count as supported when listed; null lists all.
    void convert(const std::string &text, const Version &target,
                 const std::vector<const Extension *> *extensions = nullptr)
    {
        Module &module = parse(text);
        // Extensions match by address, not by name. With an empty list find() returns end() at
        // once, so each one is refused. The lambda keeps only the pointer, so the list has to live
        // until convert() returns.
        auto supported = [extensions](const Extension &extension) {
            return !extensions ||
                   std::find(extensions->begin(), extensions->end(), &extension) != extensions->end();
        };
        // Both resolvers run again after InterfaceGenerator, so the converter works with names
        // resolved against the tree as that pass leaves it. The second round runs them in the
        // opposite order, variables first.
        for (auto &target_stage : module.stages) {
            ProgramCompiler::FunctionResolver().apply(target_stage);
            ProgramCompiler::VariableResolver().apply(target_stage);
            ProgramCompiler::InterfaceGenerator().apply(target_stage);
            ProgramCompiler::VariableResolver().apply(target_stage);
            ProgramCompiler::FunctionResolver().apply(target_stage);
            ProgramCompiler::LegacyConverter(target, supported).apply(target_stage);
        }
    }

    // Prints both stages, checks each against its golden text, and has them validated and linked.
    void expect_program(const std::string &vertex_golden, const std::string &fragment_golden)
    {
        std::string vertex = print(stage(VERTEX));
        std::string fragment = print(stage(FRAGMENT));
        // The comparison comes before a version line is added below, so a golden text for a stage
        // without one begins with its "#extension" or "#line".
        EXPECT_EQ(vertex, vertex_golden);
        EXPECT_EQ(fragment, fragment_golden);
        // Without a version line, glslangValidator reads ES; GL drivers read 1.10.
        for (auto *text : {&vertex, &fragment}) {
            // rfind() with position 0 can match only at the start, which makes this a "starts
            // with" test. The line goes in front because GLSL wants #version ahead of any other
            // directive.
            if (text->rfind("#version", 0) != 0)
                *text = "#version 110\n" + *text;
        }
        // validate() and link() return the messages as text, and an empty string means success.
        // The shader is streamed so that a failure shows what was rejected.
        EXPECT_EQ(validate(vertex, VERTEX), "") << vertex;
        EXPECT_EQ(validate(fragment, FRAGMENT), "") << fragment;
        EXPECT_EQ(link(vertex, fragment), "") << vertex << '\n' << fragment;
    }
};

// Its "out" parameter is no stage output.
#define TINT_FUNCTION                                                                              \
    "vec4 tint(in vec4 c, out float w)\n"                                                          \
    "{\n"                                                                                          \
    "  w = 0.5;\n"                                                                                 \
    "  return c;\n"                                                                                \
    "}\n"

const char modern_program[] = "#pragma QOR stage(vertex)\n"
                              "layout(location=2) in vec4 position;\n"
                              "out vec2 uv;\n"
                              "centroid out float shade;\n"
                              "void main()\n"
                              "{\n"
                              "  uv = position.xy;\n"
                              "  shade = position.z;\n"
                              "  gl_Position = position;\n"
                              "}\n"
                              "#pragma QOR stage(fragment)\n"
                              "uniform sampler2D tex;\n"
                              "in vec2 uv;\n"
                              "centroid in float shade;\n"
                              "layout(location=0) out vec4 color;\n"
                              TINT_FUNCTION
                              "void main()\n"
                              "{\n"
                              "  float w;\n"
                              "  color = tint(texture(tex, uv), w)*shade;\n"
                              "  color.a = w;\n"
                              "}\n";

// Builds the expected vertex stage after its header. With (true, true, false) the declarations
// come out as they stand in modern_program; with (false, false, true) they become "attribute vec4
// position;", "varying vec2 uv;" and "varying float shade;". The text ends at the closing brace
// without a newline, since it is compared exactly.
std::string vertex_body(bool location, bool centroid, bool legacy)
{
    return std::string(location ? "layout(location=2) " : "") + (legacy ? "attribute" : "in") +
           " vec4 position;\n" + (legacy ? "varying" : "out") + " vec2 uv;\n" +
           (centroid ? "centroid " : "") + (legacy ? "varying" : "out") +
           " float shade;\n"
           "void main()\n"
           "{\n"
           "  uv = position.xy;\n"
           "  shade = position.z;\n"
           "  gl_Position = position;\n"
           "}";
}

// Builds the expected fragment stage after its header. The legacy form has no output declaration,
// writes gl_FragColor and calls texture2D.
std::string fragment_body(bool centroid, bool legacy)
{
    std::string in = legacy ? "varying" : "in";
    std::string color = legacy ? "gl_FragColor" : "color";
    return "uniform sampler2D tex;\n" + in + " vec2 uv;\n" + (centroid ? "centroid " : "") + in +
           " float shade;\n" + (legacy ? "" : "layout(location=0) out vec4 color;") +
           "\n" TINT_FUNCTION
           "void main()\n"
           "{\n"
           "  float w;\n  " +
           color + " = tint(" + (legacy ? "texture2D" : "texture") +
           "(tex, uv), w)*shade;\n  " + color + ".a = w;\n}";
}

// One row of the conversion table: the first two fields are the input to convert(), the rest
// describe the expected result.
struct Target {
    Version version;
    // Not owned; null stands for every extension, an empty list for none.
    const std::vector<const Extension *> *extensions;
    std::string vertex_header;
    std::string fragment_header;
    // Whether "layout(location=2)" stays in the vertex text. If not, the numbers are expected in
    // the stages' locations maps instead.
    bool location;
    // Whether the qualifier survives. In the table only the 1.10 rows lose it, as GLSL has
    // "centroid varying" from 1.20 on.
    bool centroid;
    // Chooses attribute, varying, texture2D and gl_FragColor over in, out, texture and a declared
    // output.
    bool legacy;
};

// Each stage asks for the lowest version that has what it uses, or an extension, or is rewritten.
TEST_F(LegacyConverterTest, ConvertsForEachTarget)
{
    const std::string modern_vertex = "#version 330\n#line 2 1\n";
    const std::string modern_fragment = "#version 330\n#line 12 1\n";
    const std::vector<const Extension *> none;
    // glslangValidator does not know GL_EXT_gpu_shader4.
    const std::vector<const Extension *> known = {&ARB_explicit_attrib_location};
    const std::string layouts = "#extension GL_ARB_explicit_attrib_location: require\n\n";
    // The header follows from what the text uses, not from the target: 4.60 still prints "#version
    // 330", the first version with explicit locations for both inputs and outputs. At 1.50 the
    // locations come from the extension, and "#version 130" is enough for in, out and texture().
    const Target targets[] = {
        {Version(4, 60), nullptr, modern_vertex, modern_fragment, true, true, false},
        {Version(3, 30), nullptr, modern_vertex, modern_fragment, true, true, false},
        {Version(1, 50), nullptr, "#version 130\n" + layouts + "#line 1 1\n",
         "#version 130\n" + layouts + "#line 11 1\n", true, true, false},
        // "attribute" and "varying" take no layout: the extension does not help.
        {Version(1, 20), nullptr, "#version 120\n#line 1 1\n", "#version 120\n#line 11 1\n",
         false, true, true},
        {Version(1, 10), &known, "#line 1 1\n", "#line 11 1\n", false, false, true},
        {Version(1, 10), &none, "#line 1 1\n", "#line 11 1\n", false, false, true},
        {Version(1, 20), &none, "#version 120\n#line 1 1\n", "#version 120\n#line 11 1\n",
         false, true, true},
    };
    for (const auto &target : targets) {
        // Names the row in failure messages, for example "1.10 with explicit locations only".
        SCOPED_TRACE(std::to_string(target.version.major) + "." +
                     std::to_string(target.version.minor) +
                     (!target.extensions        ? ""
                      : target.extensions->empty() ? " without extensions"
                                                   : " with explicit locations only"));
        convert(modern_program, target.version, target.extensions);
        expect_program(target.vertex_header +
                           vertex_body(target.location, target.centroid, target.legacy),
                       target.fragment_header + fragment_body(target.centroid, target.legacy));
        // A location must not get lost when the layout cannot be written: position keeps 2 and
        // color keeps 0 in the maps. Where the layout stays in the text, both maps are expected to
        // be empty.
        std::map<std::string, unsigned> vertex_locations, fragment_locations;
        if (!target.location) {
            vertex_locations = {{"position", 2}};
            fragment_locations = {{"color", 0}};
        }
        EXPECT_EQ(stage(VERTEX).locations, vertex_locations);
        EXPECT_EQ(stage(FRAGMENT).locations, fragment_locations);
        // Once gl_FragColor replaces color, the output must also be gone from the stage's map, or
        // later users would find a variable that the text no longer declares.
        EXPECT_EQ(stage(FRAGMENT).out_variables.count("color"), target.legacy ? 0u : 1u);
    }
}

TEST_F(LegacyConverterTest, UniformBlocksStayThroughTheExtensionOthersAreFlattened)
{
    const std::vector<const Extension *> buffers = {&ARB_uniform_buffer_object};
    convert("#pragma QOR stage(vertex)\n"
            "in vec4 position;\n"
            "out Data\n"
            "{\n"
            "  vec2 uv;\n"
            "};\n"
            "void main()\n"
            "{\n"
            "  uv = position.xy;\n"
            "  gl_Position = position;\n"
            "}\n"
            "#pragma QOR stage(fragment)\n"
            "uniform Params\n"
            "{\n"
            "  vec4 tint;\n"
            "};\n"
            "in Data\n"
            "{\n"
            "  vec2 uv;\n"
            "};\n"
            "void main()\n"
            "{\n"
            "  gl_FragColor = tint*uv.x;\n"
            "}\n",
            Version(1, 20), &buffers);
    expect_program("#line 1 1\n"
                   "attribute vec4 position;\n"
                   "#line 0 0\n"
                   "varying vec2 uv;\n"
                   "#line 6 1\n"
                   "void main()\n"
                   "{\n"
                   "  uv = position.xy;\n"
                   "  gl_Position = position;\n"
                   "}",
                   "#extension GL_ARB_uniform_buffer_object: require\n"
                   "\n"
                   "#line 12 1\n"
                   "uniform Params\n"
                   "{\n"
                   "  vec4 tint;\n"
                   "};\n"
                   "#line 18 1\n"
                   "varying vec2 uv;\n"
                   "\n"
                   "void main()\n"
                   "{\n"
                   "  gl_FragColor = tint*uv.x;\n"
                   "}");
}

// A program could not give a block's members values without uniform buffers: at any version the
// members become plain uniforms, and a reference through the instance name is refused.
TEST_F(LegacyConverterTest, UniformBlocksWithoutUniformBuffersBecomePlainUniforms)
{
    // The list leaves out GL_ARB_uniform_buffer_object, and that decides the outcome even though
    // GLSL 4.50 has uniform blocks of its own.
    const std::vector<const Extension *> no_buffers = {&ARB_explicit_attrib_location};
    convert("#pragma QOR stage(fragment)\n"
            "uniform Params\n"
            "{\n"
            "  vec4 tint;\n"
            "};\n"
            "layout(location=0) out vec4 color;\n"
            "void main() { color = tint; }\n",
            Version(4, 50), &no_buffers);
    // Version 330 is asked for by the output's explicit location; the flattened uniform needs
    // nothing that new.
    EXPECT_EQ(statements(stage(FRAGMENT)), "#version 330\n"
                                           "uniform vec4 tint;\n"
                                           "layout(location=0) out vec4 color;\n"
                                           "void main()\n"
                                           "{\n"
                                           "  color = tint;\n"
                                           "}\n");
    EXPECT_EQ(validate(print(stage(FRAGMENT)), FRAGMENT), "");

    // Written out instead of EXPECT_THROW so that the message can be compared too.
    try {
        convert("#pragma QOR stage(fragment)\n"
                "uniform Params { vec4 tint; } params;\n"
                "layout(location=0) out vec4 color;\n"
                "void main() { color = params.tint; }\n",
                Version(4, 50), &no_buffers);
        // FAIL() returns from the test and throws nothing by default, so the handler below does
        // not take it for the expected error.
        FAIL() << "converted";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Block Params becomes plain variables without uniform buffers: "
                                   "use its members without \"params.\"");
    }
}

TEST_F(LegacyConverterTest, QualifiersAndSamplersThroughExtensions)
{
    const char *text = "#pragma QOR stage(fragment)\n"
                       "uniform sampler2DArray layers;\n"
                       "centroid in vec3 uvw;\n"
                       "sample in float weight;\n"
                       "void main()\n"
                       "{\n"
                       "  gl_FragColor = texture(layers, uvw)*weight;\n"
                       "}\n";
    // Each extension serves one thing in the text at 1.10: EXT_gpu_shader4 the centroid qualifier,
    // ARB_gpu_shader5 the sample qualifier and EXT_texture_array the array sampler.
    const std::vector<const Extension *> all = {&EXT_gpu_shader4, &ARB_gpu_shader5,
                                                &EXT_texture_array};
    convert(text, Version(1, 10), &all);
    Stage &fragment = stage(FRAGMENT);
    // The vectors compare in order. The qualifiers' extensions come before the sampler's, although
    // layers is declared first.
    EXPECT_EQ(fragment.required_extensions,
              (std::vector<Extension *>{&EXT_gpu_shader4, &ARB_gpu_shader5, &EXT_texture_array}));
    std::string glsl = print(fragment);
    EXPECT_NE(glsl.find("centroid varying vec3 uvw;\nsample varying float weight;"),
              std::string::npos)
        << glsl;
    EXPECT_NE(glsl.find("texture2DArray(layers, uvw)"), std::string::npos) << glsl;

    // Without them the qualifiers go; the call is renamed either way.
    const std::vector<const Extension *> none;
    // GLSL 1.20 has "centroid varying" itself, so that qualifier stays even with no extension and
    // only "sample" is dropped.
    convert(text, Version(1, 20), &none);
    EXPECT_TRUE(stage(FRAGMENT).required_extensions.empty());
    glsl = print(stage(FRAGMENT));
    EXPECT_NE(glsl.find("centroid varying vec3 uvw;\nvarying float weight;"), std::string::npos)
        << glsl;
    EXPECT_NE(glsl.find("texture2DArray(layers, uvw)"), std::string::npos) << glsl;
}

// Before GLSL 1.30 a shadow lookup gives a vec4, of which the modern lookup's value is the first
// component, and sizes come from GL_EXT_gpu_shader4.
TEST_F(LegacyConverterTest, ShadowLookupsAndSizesBeforeGlsl130)
{
    convert("#pragma QOR stage(fragment)\n"
            "uniform sampler2DShadow depth;\n"
            "in vec3 coord;\n"
            "void main() { gl_FragColor = vec4(mix(0.5, texture(depth, coord), 0.25)); }\n",
            Version(1, 20));
    std::string glsl = print(stage(FRAGMENT));
    // The float() around the call takes the first component of the vec4. Without it mix() would be
    // given a float, a vec4 and a float, which fits none of its overloads.
    EXPECT_NE(glsl.find("vec4(mix(0.5, float(shadow2D(depth, coord)), 0.25))"), std::string::npos)
        << glsl;
    // Nothing in this shader asks for a version, so the target's line is added by hand before
    // validating.
    EXPECT_EQ(validate("#version 120\n" + glsl, FRAGMENT), "") << glsl;

    // The size of an array texture is an ivec3 of width, height and layer count, and the 1.0 fills
    // up the vec4.
    const char *sized = "#pragma QOR stage(fragment)\n"
                        "uniform sampler2DArray layers;\n"
                        "void main() { gl_FragColor = vec4(textureSize(layers, 0), 1.0); }\n";
    const std::vector<const Extension *> all = {&EXT_gpu_shader4, &EXT_texture_array};
    convert(sized, Version(1, 20), &all);
    // Here the sampler's extension comes first and the one for the size query second; this
    // comparison depends on order as well.
    EXPECT_EQ(stage(FRAGMENT).required_extensions,
              (std::vector<Extension *>{&EXT_texture_array, &EXT_gpu_shader4}));
    glsl = print(stage(FRAGMENT));
    EXPECT_NE(glsl.find("vec4(textureSize2DArray(layers, 0), 1.0)"), std::string::npos) << glsl;

    // Left for the driver to refuse.
    const std::vector<const Extension *> none;
    // Unlike texture(), which is renamed even without its extension, textureSize() keeps its
    // modern name when GL_EXT_gpu_shader4 is not supported. The conversion itself does not throw.
    convert(sized, Version(1, 20), &none);
    glsl = print(stage(FRAGMENT));
    EXPECT_NE(glsl.find("vec4(textureSize(layers, 0), 1.0)"), std::string::npos) << glsl;
}

TEST_F(LegacyConverterTest, OutputsThatCannotBeConverted)
{
    const std::vector<const Extension *> none;
    // Only location 0 can turn into gl_FragColor. Location 1 needs an extension, and the empty
    // list refuses it.
    EXPECT_THROW(convert("#pragma QOR stage(fragment)\n"
                         "layout(location=1) out vec4 color;\n"
                         "void main() { color = vec4(1.0); }\n",
                         Version(1, 20), &none),
                 unsupported_extension);
    // A location that is not a number is reported as an error in the text, distinct from the
    // unsupported case above, though the target and the list are the same.
    EXPECT_THROW(convert("#pragma QOR stage(fragment)\n"
                         "layout(location=x1) out vec4 color;\n"
                         "void main() { color = vec4(1.0); }\n",
                         Version(1, 20), &none),
                 lexical_error);
    // gl_FragColor stands for one output only.
    EXPECT_THROW(convert("#pragma QOR stage(fragment)\n"
                         "out vec4 color;\n"
                         "out vec4 glow;\n"
                         "void main() { color = vec4(1.0); glow = color; }\n",
                         Version(1, 20), &none),
                 std::runtime_error);

    const std::vector<const Extension *> gpu_shader4 = {&EXT_gpu_shader4};
    // The same shader as in the first case converts once GL_EXT_gpu_shader4 is supported: the 1
    // leaves the layout and is kept in the stage's locations under the output's name.
    convert("#pragma QOR stage(fragment)\n"
            "layout(location=1) out vec4 color;\n"
            "void main() { color = vec4(1.0); }\n",
            Version(1, 20), &gpu_shader4);
    EXPECT_EQ(stage(FRAGMENT).locations, (std::map<std::string, unsigned>{{"color", 1}}));
}

} // namespace
} // namespace Qor::GL
