/*
 * Builds programs with the driver of a real GL context and checks what comes back: linked programs
 * with the expected uniforms, or an exception with the expected text. Most tests go through the
 * constructor of Program, which takes either the name of a built-in module or shader text,
 * compiles and links. No target version is set here, so the GLSL written depends on the context
 * that runs the tests. The failure tests tell the outcomes apart by exception type: compile_error
 * for the driver, file_not_found for a module name that does not exist, and logic_error for a
 * wrong order of calls.
 */
#include <gtest/gtest.h>

#include "gl/shaderlang/programcompiler.h"

#include "gl/compile_error.h"
#include "gl/extensions/version.h"
#include "gl/program.h"
#include "io/file_not_found.h"

#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// Gathers the names alone into a set, so that a test can ask for one without regard to order or to
// the other details of a uniform.
std::set<std::string> uniform_names(const Program &program)
{
    std::set<std::string> names;
    for (const auto &[name, info] : program.get_uniforms())
        names.insert(name);
    return names;
}

// A row pairs a module with uniforms that must survive both our optimisation and the driver's. It
// is not a full list: further uniforms in the program do not fail the test.
struct BuiltinProgram {
    const char *name;
    std::vector<std::string> uniforms;
};

// The names that the renderer and the post-processing effects set.
const BuiltinProgram builtin_programs[] = {
    {"unlit.glsl", {"eye_obj_matrix", "projection_matrix"}},
    {"phong.glsl",
     {"eye_obj_matrix", "eye_obj_normal_matrix", "projection_matrix", "material.diffuse",
      "material.specular", "material.shininess", "ambient_color", "light_sources[0].position",
      "light_sources[0].diffuse"}},
    {"singlepass.glsl", {"eye_obj_matrix", "projection_matrix"}},
    {"colorcurve.glsl", {"source", "curve", "exposure", "brightness_response"}},
    {"bloom_blur.glsl", {"source", "delta", "factors", "size"}},
    {"bloom_combine.glsl", {"source", "blurred", "strength"}},
    {"ambientocclusion_occlude.glsl",
     {"rotate", "depth", "projection_matrix", "inverse_projection", "sample_points", "n_samples",
      "occlusion_radius"}},
    {"ambientocclusion_combine.glsl",
     {"source", "depth", "occlusion", "projection_matrix", "inverse_projection", "darkness",
      "occlusion_radius", "edge_depth_threshold"}},
};

TEST(BuiltinModules, EveryProgramModuleLinksByName)
{
    for (const BuiltinProgram &builtin : builtin_programs) {
        // Adds the module's name to any failure below, since the expectations in the loop read the
        // same for each row.
        SCOPED_TRACE(builtin.name);
        Program program(builtin.name);
        EXPECT_TRUE(program.is_linked());
        std::set<std::string> names = uniform_names(program);
        for (const std::string &uniform : builtin.uniforms)
            EXPECT_TRUE(names.count(uniform)) << uniform;
        // The position attribute has to sit at location 0 in all of these programs, so that they
        // can share one vertex layout for it.
        EXPECT_EQ(program.get_attribute_location("vertex"), 0);
    }
}

// The plain modules above leave most optional branches folded away, so faults in them would stay
// hidden. Here constants set after the import turn features on, in combinations, and the driver
// gets to see that code.
TEST(BuiltinModules, SwitchedOnFeaturesCompile)
{
    const char *const variants[] = {
        "import unlit;\n"
        "const bool use_diffuse_map = true;\n"
        "const bool use_vertex_color = true;\n"
        "const bool use_fog = true;\n",
        "import phong;\n"
        "const bool use_diffuse_map = true;\n"
        "const bool use_specular = true;\n",
        "import phong;\n"
        "const bool use_normal_map = true;\n"
        "const bool use_specular = true;\n",
        "import singlepass;\n"
        "const bool use_vertex_color = true;\n"
        "const bool use_diffuse_map = true;\n",
        "import singlepass;\n"
        "const bool use_lighting = true;\n"
        "const bool use_specular = true;\n"
        "const bool use_sky = true;\n"
        "const bool use_fog = true;\n"
        "const bool use_diffuse_map = true;\n"
        "const bool use_shadow_map = true;\n"
        "const bool use_environment_map = true;\n",
        "import singlepass;\n"
        "const bool use_lighting = true;\n"
        "const bool use_normal_map = true;\n"
        "const bool use_sky = true;\n",
    };
    // Clip distances indexed in a loop need a sized declaration on Mesa.
    const char *const clipped[] = {
        "import unlit;\n"
        "const int max_clip_planes = 2;\n",
        "import singlepass;\n"
        "const int max_clip_planes = 1;\n",
    };
    // The clipped texts join at run time, because the version of the context is not known before.
    std::vector<const char *> texts(std::begin(variants), std::end(variants));
    // Clip distances came with GLSL 1.30.
    if (get_glsl_version() >= Version(1, 30))
        texts.insert(texts.end(), std::begin(clipped), std::end(clipped));
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        Program program(text);
        EXPECT_TRUE(program.is_linked());
    }
}

// Mesa keeps the source number of a #line directive only for errors that its scanner finds,
// such as a reserved word; an undeclared name comes back as source 0 with the right line, which
// only the module's lines carry.
TEST(ProgramFromText, DriverErrorsNameTheModuleLine)
{
    for (const char *fault : {"  float class = 1.0;\n  gl_Position = vec4(class);\n",
                              "  gl_Position = vec4(undeclared);\n"}) {
        try {
            Program program("#pragma QOR stage(vertex)\n"
                            "uniform vec4 offset;\n"
                            "\n\n\n\n\n\n\n\n"
                            "void main()\n"
                            "{\n" +
                            std::string(fault) + "}\n");
            FAIL() << "compiled";
        } catch (const compile_error &error) {
            EXPECT_NE(std::string(error.what()).find("<string>:13: "), std::string::npos)
                << error.what() << "GLSL " << get_glsl_version().major << "."
                << get_glsl_version().minor;
            // Its closing newline would leave the close of a message quoting it alone.
            EXPECT_NE(std::string(error.what()).back(), '\n');
        }
    }
}

TEST(ProgramFromText, NamesEndingInGlslOpenBuiltinModules)
{
    try {
        // The .glsl ending makes the string a module name, so it is looked up and never parsed as
        // text.
        Program program("missing.glsl");
        FAIL() << "compiled";
    } catch (const IO::file_not_found &error) {
        EXPECT_STREQ(error.what(), "missing.glsl");
    }
    // Too short to name a module: the parser sees it.
    try {
        Program program(".glsl");
        FAIL() << "compiled";
    } catch (const IO::file_not_found &) {
        FAIL() << "taken for a module name";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()).rfind("<string>:1: ", 0), 0u) << error.what();
    }
    // A semicolon makes it text.
    Program text("#pragma QOR stage(vertex)\n"
                 "void main() { gl_Position = vec4(0.0); }\n"
                 "#pragma QOR stage(fragment)\n"
                 "out vec4 frag_color;\n"
                 "void main() { frag_color = vec4(1.0); }\n"
                 "// frag.glsl");
    // The text ends in "frag.glsl" inside a comment. Were the ending alone to decide, the whole
    // text would be looked up as a file name and the constructor would throw.
    EXPECT_TRUE(text.is_linked());
}

// There are no stages to add before a compile, and the caller gets a logic_error instead of a
// program without shaders.
TEST(ProgramCompilerGL, AddShadersWithoutCompileIsRefused)
{
    ProgramCompiler compiler;
    Program program;
    EXPECT_THROW(compiler.add_shaders(program), std::logic_error);
}

} // namespace
} // namespace Qor::GL
