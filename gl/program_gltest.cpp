/*
 * Links real programs in a GL context and compares the recorded tables, hashes and binding points
 * with what the driver reports. The expected hashes are formatted here a second time, so a change
 * to the hashed text has to be made in both places. Some tests replace GL entry points with
 * wrappers that count calls or alter an answer; the wrappers reach the real functions through
 * globals, and the extension is tested first so that the entry points are loaded. Tests that need
 * uniform buffers or built-in state variables skip themselves where the context has none.
 */
#include <gtest/gtest.h>

#include "gl/program.h"

#include "core/hashing.h"
#include "core/key_error.h"
#include "datafile/data_error.h"
#include "datafile/parser.h"
#include "gl/compile_error.h"
#include "gl/testing/entrypointswap.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/testing/glenvironment.h"
#include "gl/extensions/utils.h"
#include "gl/fragmentshader.h"
#include "gl/testing/testshaders.h"
#include "gl/vertexshader.h"
#include "io/memory.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>

#include <GL/glext.h>

namespace Qor::GL {
namespace {

using Testing::constant_fragment;
using Testing::EntryPointSwap;
using Testing::fragment_source;
using Testing::has_uniform_blocks;
using Testing::passthrough_vertex;
using Testing::vertex_source;

std::string hex_line(const char *format, int a, unsigned b)
{
    // The longest "%d:%x\n" line has 11 + 1 + 8 + 1 characters, 22 bytes with the terminator.
    char line[64];
    std::snprintf(line, sizeof(line), format, a, b);
    return line;
}

// The layout hash, formatted here from the reported records.
Program::LayoutHash expected_layout_hash(const Program::UniformBlockInfo &block)
{
    // The binding point tells the kinds apart: buffer blocks get one of 0 or more, the default
    // block keeps -1.
    std::string text = block.bind_point < 0 ? "default\n" : "";
    for (const Program::UniformInfo *info : block.uniforms) {
        // The longest uniform name in these tests has 155 characters, so a line fits. A cut line
        // would give a different hash.
        char line[512];
        std::snprintf(line, sizeof(line), "%u:%s:%x:%u\n", static_cast<unsigned>(info->location),
                      info->name.c_str(), static_cast<unsigned>(info->type), info->array_size);
        text += line;
    }
    return hash32(text.data(), static_cast<unsigned>(text.size()));
}

Program::LayoutHash expected_program_hash(const Program &program)
{
    std::string text;
    // The map runs by block name, so the default block with its empty name comes first, as in the
    // code under test.
    for (const auto &[name, block] : program.get_uniform_blocks())
        text += hex_line("%d:%x\n", block.bind_point, block.layout_hash);
    return hash32(text.data(), static_cast<unsigned>(text.size()));
}

void expect_hashes_match(const Program &program)
{
    for (const auto &[name, block] : program.get_uniform_blocks())
        EXPECT_EQ(block.layout_hash, expected_layout_hash(block)) << name;
    // This expectation is built from the reported block hashes, so it means something only
    // together with the loop above.
    EXPECT_EQ(program.get_uniform_layout_hash(), expected_program_hash(program));
}

// 49 characters and 100 more make 149, so the name queries have to size their buffers by the
// driver's maximum.
const std::string long_name = "uniform_with_a_name_longer_than_any_fixed_buffer_" +
                              std::string(100, 'x');

std::string table_vertex()
{
    // The declared uniforms and attributes all feed gl_Position or tc, since a driver may drop
    // unused ones from its reports. Reading lights[2], the last element, likewise keeps the
    // reported array size at 3.
    return vertex_source("ATTRIBUTE vec4 vertex;\nATTRIBUTE vec2 " + long_name +
                         ";\nuniform mat4 matrix;\nuniform float lights[3];\nuniform vec2 " +
                         long_name +
                         "_u;\nVARYING_OUT vec2 tc;\n"
                         "void main() { tc = " +
                         long_name + " + " + long_name +
                         "_u; gl_Position = matrix * vertex * (lights[0] + lights[2]); }\n");
}

std::string table_fragment()
{
    // Using tc keeps the varying alive, and with it the long-named attribute and uniform that the
    // vertex shader computes it from.
    return fragment_source("uniform vec4 color;\nVARYING_IN vec2 tc;\n"
                           "void main() { FRAG_COLOR = color * tc.x; }\n");
}

TEST(Program, TablesOfDefaultBlock)
{
    Program program(table_vertex(), table_fragment());
    ASSERT_TRUE(program.is_linked());
    EXPECT_FALSE(program.uses_legacy_variables());

    const auto &uniforms = program.get_uniforms();
    std::set<std::string> names;
    for (const auto &[name, info] : uniforms)
        names.insert(name);
    // The table joins both stages, with color from the fragment shader, and names the array
    // without its "[0]".
    EXPECT_EQ(names, (std::set<std::string>{"color", "lights", "matrix", long_name + "_u"}));

    const Program::UniformInfo &lights = program.get_uniform_info("lights");
    EXPECT_EQ(lights.name, "lights");
    EXPECT_EQ(lights.array_size, 3u);
    EXPECT_EQ(lights.type, static_cast<GLenum>(GL_FLOAT));
    // The plain name has to give the location of the array's first element.
    EXPECT_EQ(program.get_uniform_location("lights"),
              glGetUniformLocation(program.get_id(), "lights[0]"));
    // Three kinds of failure: a subscript is misuse and throws, an unknown name answers -1, and
    // asking for an unknown record throws key_error.
    EXPECT_THROW(program.get_uniform_location("lights[0]"), std::invalid_argument);
    EXPECT_EQ(program.get_uniform_location("missing"), -1);
    EXPECT_THROW(program.get_uniform_info("missing"), key_error);
    EXPECT_EQ(program.get_uniform_info("matrix").type, static_cast<GLenum>(GL_FLOAT_MAT4));

    // Uniforms outside buffer blocks form the default block, in name order.
    const Program::UniformBlockInfo &block = program.get_uniform_block_info("");
    EXPECT_EQ(block.bind_point, -1);
    EXPECT_EQ(block.data_size, 0u);
    ASSERT_EQ(block.uniforms.size(), 4u);
    EXPECT_EQ(block.uniforms[0]->name, "color");
    // The names sort as color, lights, matrix and then the one starting with "uniform_", so the
    // long name has index 3.
    EXPECT_EQ(block.uniforms[3]->name, long_name + "_u");
    for (const Program::UniformInfo *info : block.uniforms) {
        // Compares addresses: the back pointer must lead to the block in the program's own map,
        // not to a copy.
        EXPECT_EQ(info->block, &block);
        EXPECT_EQ(info->location, glGetUniformLocation(program.get_id(), info->name.c_str()));
    }
    expect_hashes_match(program);
    // Without uniform buffers the default block is the single entry, so the program hash is that
    // of one line starting with "-1:".
    if (!ARB_uniform_buffer_object) {
        const std::string line = hex_line("%d:%x\n", -1, block.layout_hash);
        EXPECT_EQ(program.get_uniform_layout_hash(),
                  hash32(line.data(), static_cast<unsigned>(line.size())));
    }

    EXPECT_EQ(program.get_attribute_info(long_name).type, static_cast<GLenum>(GL_FLOAT_VEC2));
    EXPECT_EQ(program.get_attribute_location("vertex"),
              glGetAttribLocation(program.get_id(), "vertex"));
    EXPECT_EQ(program.get_attribute_location("missing"), -1);
    EXPECT_THROW(program.get_attribute_location("vertex[0]"), std::invalid_argument);
}

TEST(Program, EqualLayoutsHashEqual)
{
    Program a(table_vertex(), table_fragment());
    Program b(table_vertex(), table_fragment());
    // Lacks matrix, lights and the long-named uniform, so its default block holds color alone and
    // must hash differently.
    Program other(vertex_source("ATTRIBUTE vec4 vertex;\nVARYING_OUT vec2 tc;\n"
                                "void main() { tc = vertex.xy; gl_Position = vertex; }\n"),
                  table_fragment());
    EXPECT_EQ(a.get_uniform_layout_hash(), b.get_uniform_layout_hash());
    EXPECT_NE(a.get_uniform_layout_hash(), other.get_uniform_layout_hash());
}

TEST(Program, LegacyVariables)
{
    if (Testing::is_core_context_requested())
        GTEST_SKIP() << "built-in state variables need a compatibility context";
    // Reads one built-in uniform and one built-in attribute and declares none of its own.
    Program program("#version 120\nvoid main() { gl_Position = gl_ModelViewProjectionMatrix * "
                    "gl_Vertex; }\n",
                    "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    EXPECT_TRUE(program.uses_legacy_variables());
    // Built-ins set the flag but must stay out of the tables, which is also why the attributes are
    // empty below.
    for (const auto &[name, info] : program.get_uniforms())
        EXPECT_FALSE(name.starts_with("gl_")) << name;
    EXPECT_TRUE(program.get_attributes().empty());
}

// The message ends where the log's text ends: a driver's closing newline would put the close
// of a message quoting it on a line of its own.
bool ends_in_text(const std::string &message)
{
    // For "log\n" the last character that is not blank has index 2 while size() - 1 is 3, so it
    // fails. A message of nothing but blanks gives npos and fails as well.
    return !message.empty() && message.find_last_not_of(" \t\r\n") == message.size() - 1;
}

TEST(Program, CompileAndLinkErrors)
{
    try {
        // The constructor compiles, so the broken source throws before any program is involved.
        VertexShader shader("void main() { this is not glsl }");
        FAIL() << "compiled";
    } catch (const compile_error &e) {
        EXPECT_TRUE(ends_in_text(e.what())) << '"' << e.what() << '"';
    }

    // Both stages compile, but nothing defines main.
    VertexShader vertex(vertex_source("void helper() {}\n"));
    FragmentShader fragment(fragment_source("void other() {}\n"));
    // Shows that the error below comes from the link and not from compiling a stage.
    EXPECT_TRUE(vertex.is_compiled());
    Program program;
    program.attach_shader(vertex);
    program.attach_shader(fragment);
    try {
        program.link();
        FAIL() << "linked";
    } catch (const compile_error &e) {
        EXPECT_TRUE(ends_in_text(e.what())) << '"' << e.what() << '"';
        // rfind from position 0 matches at the very start or not at all, so the log read again
        // afterwards must begin with the exception's text.
        EXPECT_EQ(program.get_info_log().rfind(e.what(), 0), 0u);
    }
    EXPECT_FALSE(program.is_linked());
    // A failed link leaves empty tables, and bind() throws instead of making the program current.
    EXPECT_TRUE(program.get_uniforms().empty());
    EXPECT_THROW(program.bind(), invalid_operation);
}

TEST(Program, LinkCompilesPendingShaders)
{
    // Shaders that have merely been given a source are not compiled yet, which leaves that work to
    // link().
    VertexShader vertex;
    vertex.source(passthrough_vertex());
    FragmentShader fragment;
    fragment.source(constant_fragment());
    Program program;
    program.attach_shader(vertex);
    program.attach_shader(fragment);
    program.link();
    EXPECT_TRUE(vertex.is_compiled());
    EXPECT_TRUE(program.is_linked());
}

// Programs and shaders share these counts. They are globals because a lambda with captures does
// not convert to a plain function pointer.
int created = 0;
int deleted = 0;
PFNGLCREATEPROGRAMPROC real_create_program;
PFNGLDELETEPROGRAMPROC real_delete_program;
PFNGLCREATESHADERPROC real_create_shader;
PFNGLDELETESHADERPROC real_delete_shader;

TEST(Program, FailedConstructionReleasesObjects)
{
    ASSERT_TRUE(ARB_shader_objects); // loads the entry points before they are replaced
    // The real functions are saved before the swaps below; saved afterwards, they would be the
    // wrappers, which would then call themselves.
    real_create_program = glCreateProgram;
    real_delete_program = glDeleteProgram;
    real_create_shader = glCreateShader;
    real_delete_shader = glDeleteShader;
    created = deleted = 0;
    EntryPointSwap a(glCreateProgram, +[]() { ++created; return real_create_program(); });
    EntryPointSwap b(glDeleteProgram, +[](GLuint id) { ++deleted; real_delete_program(id); });
    EntryPointSwap c(glCreateShader, +[](GLenum type) { ++created; return real_create_shader(type); });
    EntryPointSwap d(glDeleteShader, +[](GLuint id) { ++deleted; real_delete_shader(id); });

    EXPECT_THROW(Program(passthrough_vertex(), "not a shader"), compile_error);
    // One program, the vertex shader and the fragment shader that fails to compile: three objects
    // made, and three to be released although no constructor finished the program.
    EXPECT_EQ(created, 3);
    EXPECT_EQ(deleted, 3);
    EXPECT_THROW(FragmentShader("not a shader"), compile_error);
    // The lone shader adds one to both counts, 3 + 1 = 4, so its constructor cleans up after its
    // own failure.
    EXPECT_EQ(created, 4);
    EXPECT_EQ(deleted, 4);
}

int use_program_calls = 0;
PFNGLUSEPROGRAMPROC real_use_program;

TEST(Program, BindSkipsCurrentProgram)
{
    ASSERT_TRUE(ARB_shader_objects); // loads the entry points before they are replaced
    real_use_program = glUseProgram;
    use_program_calls = 0;
    EntryPointSwap swap(glUseProgram, +[](GLuint id) { ++use_program_calls; real_use_program(id); });
    // Starts with no current program, whatever ran before, and the reset after it keeps this call
    // out of the count.
    Program::unbind();
    use_program_calls = 0;
    {
        Program program(passthrough_vertex(), constant_fragment());
        program.bind();
        program.bind();
        // The second bind() finds the program current already and does not reach GL.
        EXPECT_EQ(use_program_calls, 1);
        EXPECT_EQ(Program::current(), &program);
    }
    // Destroying the current program unbinds it.
    EXPECT_EQ(Program::current(), nullptr);
    // One call from bind() and one from the destructor make 2. The unbind() that follows finds no
    // current program and adds none.
    EXPECT_EQ(use_program_calls, 2);
    Program::unbind();
    EXPECT_EQ(use_program_calls, 2);
}

TEST(Program, AttachOnceAndDetach)
{
    Program program;
    // The program owns the shader from the first attach and deletes it, so the test must not. The
    // repeats below must neither attach nor delete it twice.
    auto *vertex = new VertexShader(passthrough_vertex());
    program.attach_shader_owned(vertex);
    program.attach_shader_owned(vertex);
    program.attach_shader(*vertex);
    EXPECT_EQ(program.get_shaders().size(), 1u);
    FragmentShader fragment(constant_fragment());
    program.attach_shader(fragment);
    program.detach_shader(fragment);
    // Detaching a shader that is no longer attached must do nothing.
    program.detach_shader(fragment);
    EXPECT_EQ(program.get_shaders().size(), 1u);
    program.attach_shader(fragment);
    program.link();
    program.detach_shader(fragment); // before `fragment` goes; the owned one stays
}

TEST(Program, RelinkDropsAttributesOfTheEarlierLink)
{
    Program program;
    VertexShader first(vertex_source(
        "ATTRIBUTE vec4 vertex;\nATTRIBUTE vec4 old;\nvoid main() { gl_Position = vertex + old; }\n"));
    VertexShader second(vertex_source(
        "ATTRIBUTE vec4 vertex;\nATTRIBUTE vec4 fresh;\nvoid main() { gl_Position = vertex * fresh; }\n"));
    FragmentShader fragment(constant_fragment());
    program.attach_shader(first);
    program.attach_shader(fragment);
    // A location other than the first few makes it plain that the binding, not the driver's own
    // numbering, decided the result.
    program.bind_attribute(5, "old");
    program.bind_attribute(0, "vertex");
    program.link();
    EXPECT_EQ(program.get_attribute_location("old"), 5);

    // Changes the vertex stage between the links: vertex is in both, old goes and fresh arrives.
    program.detach_shader(first);
    program.attach_shader(second);
    program.bind_attribute(3, "fresh");
    program.link();
    EXPECT_EQ(program.get_attribute_location("fresh"), 3);
    // The attribute of the first link is gone with it.
    EXPECT_EQ(program.get_attribute_location("old"), -1);
    // vertex and fresh; a leftover old would make it 3.
    EXPECT_EQ(program.get_attributes().size(), 2u);
}

TEST(Program, ComponentsBindToTheirSemantics)
{
    Program program;
    // The shader reads the five attributes, so none is dropped and each has a location to check.
    program.attach_shader_owned(new VertexShader(vertex_source(
        "ATTRIBUTE vec4 position;\nATTRIBUTE vec3 normal;\nATTRIBUTE vec4 colour;\n"
        "ATTRIBUTE vec2 uv1;\nATTRIBUTE vec2 extra;\n"
        "void main() { gl_Position = position + vec4(normal, 1.0) + colour + vec4(uv1, extra); }\n")));
    program.attach_shader_owned(new FragmentShader(constant_fragment()));
    program.bind_attribute(VERTEX4, "position");
    program.bind_attribute(NORMAL3, "normal");
    program.bind_attribute(COLOR4_FLOAT, "colour");
    program.bind_attribute(make_indexed_component(TEXCOORD2, 1), "uv1");
    program.bind_attribute(make_indexed_component(ATTRIB2, 6), "extra");
    program.link();
    // The locations follow the conventional slots: position 0, normal 2, colour 3 and texture
    // coordinates from 8 on, so set 1 gives 8 + 1 = 9. The generic attribute keeps its own number,
    // 6.
    EXPECT_EQ(program.get_attribute_location("position"), 0);
    EXPECT_EQ(program.get_attribute_location("normal"), 2);
    EXPECT_EQ(program.get_attribute_location("colour"), 3);
    EXPECT_EQ(program.get_attribute_location("uv1"), 9);
    EXPECT_EQ(program.get_attribute_location("extra"), 6);
}

TEST(Program, LoadsFromDataFile)
{
    // Turns newlines into the two characters "\n", so that a statement stays on one line of the
    // data, which the line number checked below relies on. Quotes and backslashes are not escaped,
    // so the sources must contain none.
    auto quoted = [](const std::string &text) {
        std::string out = "\"";
        for (char c : text)
            out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out + "\"";
    };
    // The binding may stand before the shaders because nothing is linked until the loader
    // finishes.
    const std::string text = "attribute 4 \"vertex\";\nvertex_shader " + quoted(table_vertex()) +
                             ";\nfragment_shader " + quoted(table_fragment()) + ";\n";
    IO::Memory memory(text.data(), static_cast<unsigned>(text.size()));
    DataFile::Parser parser(memory, "program");
    Program program;
    Program::Loader(program).load(parser);
    EXPECT_TRUE(program.is_linked());
    EXPECT_EQ(program.get_attribute_location("vertex"), 4);
    EXPECT_EQ(program.get_shaders().size(), 2u);
    EXPECT_EQ(program.get_uniform_info("lights").array_size, 3u);

    // The link when the loader finishes fails like a statement: naming the file's end.
    const std::string unlinkable = "vertex_shader " + quoted(vertex_source("void f() {}\n")) +
                                   ";\nfragment_shader " + quoted(constant_fragment()) + ";\n";
    IO::Memory unlinkable_memory(unlinkable.data(), static_cast<unsigned>(unlinkable.size()));
    DataFile::Parser unlinkable_parser(unlinkable_memory, "program");
    Program without_main;
    try {
        Program::Loader(without_main).load(unlinkable_parser);
        FAIL() << "linked";
    } catch (const DataFile::data_error &error) {
        EXPECT_EQ(std::string(error.what()).rfind("program:3: Qor::GL::compile_error (", 0), 0u)
            << error.what();
    }
    EXPECT_FALSE(without_main.is_linked());
}

// An array of two blocks of one layout, other blocks and a default-block uniform.
std::string block_vertex()
{
    // Lights has no instance name, so its members are reported plainly as "power" or "colors". A
    // block with an instance name has its members reported behind the block's name, as in the long
    // name followed by ".other".
    return vertex_source("layout(std140) uniform Lights { vec3 direction; float power; mat3 "
                         "rotation; vec4 colors[2]; };\n"
                         "layout(std140) uniform Camera { mat4 view; } cameras[2];\n"
                         "layout(std140) uniform " +
                         long_name +
                         " { mat4 other; } copy;\n"
                         "uniform float scale;\n"
                         "ATTRIBUTE vec4 vertex;\n"
                         "void main() { gl_Position = cameras[0].view * cameras[1].view * "
                         "copy.other * vertex * scale * "
                         "power * vec4(rotation * direction, 1.0) + colors[1]; }\n");
}

TEST(Program, UniformBlocks)
{
    if (!has_uniform_blocks())
        GTEST_SKIP() << "no uniform buffers";
    Program program(block_vertex(), constant_fragment());
    const auto &blocks = program.get_uniform_blocks();
    // Lights, the two Camera elements, the long-named block and the default block.
    ASSERT_EQ(blocks.size(), 5u);

    const Program::UniformBlockInfo &lights = program.get_uniform_block_info("Lights");
    ASSERT_EQ(lights.uniforms.size(), 4u);
    const char *names[] = {"direction", "power", "rotation", "colors"};
    // In std140 the float fills the last 4 bytes behind the vec3, at 12. The mat3 takes three
    // columns of 16 bytes, from 16 to 64, where the vec4 array begins.
    const int offsets[] = {0, 12, 16, 64};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(lights.uniforms[i]->name, names[i]);
        EXPECT_EQ(lights.uniforms[i]->location, offsets[i]);
        EXPECT_EQ(lights.uniforms[i]->block, &lights);
    }
    // Two vec4 elements of 16 bytes follow offset 64: 64 + 2 * 16 = 96.
    EXPECT_EQ(lights.data_size, 96u);
    EXPECT_EQ(program.get_uniform_info("rotation").matrix_stride, 16u);
    EXPECT_EQ(program.get_uniform_info("colors").array_stride, 16u);
    EXPECT_EQ(program.get_uniform_info("colors").array_size, 2u);
    // No stride is asked for a single float, so it keeps 0.
    EXPECT_EQ(program.get_uniform_info("power").array_stride, 0u);
    // power has the offset 12 in its record, but that is no location for glUniform, so the getter
    // answers -1.
    EXPECT_EQ(program.get_uniform_location("power"), -1);
    EXPECT_EQ(program.get_uniform_location("scale"),
              glGetUniformLocation(program.get_id(), "scale"));
    // scale is the one uniform outside the buffer blocks.
    EXPECT_EQ(program.get_uniform_block_info("").uniforms.size(), 1u);
    expect_hashes_match(program);

    EXPECT_EQ(program.get_uniform_block_info(long_name).uniforms[0]->name, long_name + ".other");

    // The two blocks of the array share a layout, so they probe to adjacent points.
    const Program::UniformBlockInfo &camera = program.get_uniform_block_info("Camera[0]");
    const Program::UniformBlockInfo &second = program.get_uniform_block_info("Camera[1]");
    ASSERT_EQ(camera.layout_hash, second.layout_hash);
    const int bindings = get_i(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    const int hashed = static_cast<int>(camera.layout_hash % static_cast<unsigned>(bindings));
    // The block with the lower index is placed first. Which of the two that is depends on the
    // driver, so the test asks.
    const bool camera_first = glGetUniformBlockIndex(program.get_id(), "Camera[0]") <
                              glGetUniformBlockIndex(program.get_id(), "Camera[1]");
    // The earlier block gets the point its hash leads to and the later one the next, wrapping to 0
    // after the last point.
    EXPECT_EQ((camera_first ? camera : second).bind_point, hashed);
    EXPECT_EQ((camera_first ? second : camera).bind_point, (hashed + 1) % bindings);
    for (const auto &[name, block] : blocks) {
        // The default block is no block to GL and has no index to ask for.
        if (name.empty())
            continue;
        // Asks GL itself, since the record alone does not prove that the binding was set.
        GLint binding = -1;
        glGetActiveUniformBlockiv(program.get_id(),
                                  glGetUniformBlockIndex(program.get_id(), name.c_str()),
                                  GL_UNIFORM_BLOCK_BINDING, &binding);
        EXPECT_EQ(binding, block.bind_point) << name;
    }

    // Another program with one of the layouts gets the same hash and binding point.
    Program single(vertex_source("layout(std140) uniform Camera { mat4 view; } camera;\n"
                                 "ATTRIBUTE vec4 vertex;\n"
                                 "void main() { gl_Position = camera.view * vertex; }\n"),
                   constant_fragment());
    const Program::UniformBlockInfo &alone = single.get_uniform_block_info("Camera");
    EXPECT_EQ(alone.layout_hash, camera.layout_hash);
    // With a single buffer block nothing else takes the point, so it is the hash modulo the number
    // of points.
    EXPECT_EQ(alone.bind_point, hashed);
}

PFNGLGETPROGRAMIVPROC real_get_programiv;

TEST(Program, MoreBlocksThanBindingPointsFailsTheLink)
{
    if (!has_uniform_blocks())
        GTEST_SKIP() << "no uniform buffers";
    ASSERT_TRUE(ARB_shader_objects);
    real_get_programiv = glGetProgramiv;
    // Passes the query on and then reports one block more than there are binding points, so the
    // limit is exceeded without a shader of that size. The count is checked before a block is
    // looked at, so the false number is not used further.
    EntryPointSwap swap(glGetProgramiv, +[](GLuint id, GLenum name, GLint *value) {
        real_get_programiv(id, name, value);
        if (name == GL_ACTIVE_UNIFORM_BLOCKS)
            *value = get_i(GL_MAX_UNIFORM_BUFFER_BINDINGS) + 1;
    });
    Program program;
    program.attach_shader_owned(new VertexShader(block_vertex()));
    program.attach_shader_owned(new FragmentShader(constant_fragment()));
    // The driver's own link succeeds and the uniforms are recorded by the time this is thrown, so
    // the expectations below test the cleanup in link().
    EXPECT_THROW(program.link(), std::out_of_range);
    EXPECT_FALSE(program.is_linked());
    EXPECT_TRUE(program.get_uniform_blocks().empty());
}

} // namespace
} // namespace Qor::GL
