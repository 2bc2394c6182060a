/*
 * Checks on a real context that optimising a shader module leaves the drawn colour unchanged. The
 * test compiles one module text twice, without and with the optimiser, links each pair of stage
 * texts into a Pipeline and compares one pixel for several values of the uniform level. The
 * fixture's passes yield plain GLSL text, so the pipelines depend on nothing but those strings.
 */
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/require.h"
#include "gl/extensions/version.h"
#include "gl/shaderlang/passtest.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

// Draws with folding, inlining and dead code removal in play: the switched-off branch, the
// accessor, component writes, out and inout parameters, a loop that may not run, a loop with a
// break and an early return must all come out the same after optimisation.
const char *const module_text =
    "#pragma QOR stage(vertex)\n"
    "uniform float unused_scale;\n"
    "out float unused_varying;\n"
    "void main()\n"
    "{\n"
    "  unused_varying = unused_scale;\n"
    "  vec2 corner = gl_VertexID == 0 ? vec2(-1.0, -1.0) :\n"
    "    (gl_VertexID == 1 ? vec2(3.0, -1.0) : vec2(-1.0, 3.0));\n"
    "  gl_Position = vec4(corner, 0.0, 1.0);\n"
    "}\n"
    "#pragma QOR stage(fragment)\n"
    "uniform float level;\n"
    "uniform float unused_level;\n"
    "out vec4 color;\n"
    "const bool fancy = false;\n"
    "float brightness() { return level * 0.5 + 0.25; }\n"
    "void tweak(inout vec4 c, out float amount) { amount = level; c.g = amount; }\n"
    "void main()\n"
    "{\n"
    "  float b = brightness();\n"
    "  float steps = 0.0;\n"
    "  for (int i = 0; i < 8; ++i) { steps = steps + 0.125; if (float(i) >= level * 4.0) break; }\n"
    "  if (level > 0.75) { color = vec4(0.25, 0.5, 0.75, 1.0); return; }\n"
    "  float base = 0.5;\n"
    "  for (int i = 0; i < int(level * 4.0); ++i) base = 0.25;\n"
    "  color = vec4(0.0, 0.0, base, 1.0);\n"
    "  if (fancy) color = vec4(1.0); else color.r = b;\n"
    "  float amount = unused_level;\n"
    "  tweak(color, amount);\n"
    "  color.b += steps;\n"
    "  float dead = 0.5;\n"
    "  dead = 0.25;\n"
    "}\n";

// One program of GL objects, released in the destructor.
class Pipeline {
public:
    // A failed compile or link is reported with EXPECT and construction goes on, since the fatal
    // ASSERT macros cannot be used in a constructor.
    Pipeline(const std::string &vertex, const std::string &fragment)
    {
        program = glCreateProgram();
        attach(GL_VERTEX_SHADER, vertex);
        attach(GL_FRAGMENT_SHADER, fragment);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << log(program, glGetProgramInfoLog);
        glGenVertexArrays(1, &vertex_array);
    }
    ~Pipeline()
    {
        // The shaders are still attached at this point; deleting the program detaches them, so
        // that glDeleteShader can then free them.
        glDeleteVertexArrays(1, &vertex_array);
        glDeleteProgram(program);
        for (GLuint shader : shaders)
            glDeleteShader(shader);
    }
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    std::array<unsigned char, 4> draw(float level)
    {
        glUseProgram(program);
        // The uniform is looked up by name, so it has to keep its name through all passes. For a
        // missing name the location is -1, which glUniform1f ignores silently, and level would
        // stay 0.
        glUniform1f(glGetUniformLocation(program, "level"), level);
        // The vertices come from gl_VertexID alone, but a core context still refuses to draw
        // without a bound vertex array.
        glBindVertexArray(vertex_array);
        glViewport(0, 0, 4, 4);
        glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        // The corners (-1, -1), (3, -1) and (-1, 3) make one triangle that covers the whole
        // viewport, and so the pixel read below.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::array<unsigned char, 4> pixel{};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindVertexArray(0);
        // A program that is still current would only be flagged for deletion by the destructor.
        glUseProgram(0);
        return pixel;
    }

private:
    template <typename Getter>
    static std::string log(GLuint object, Getter getter)
    {
        // Longer logs are cut to this size. The returned length leaves out the terminating null,
        // so the resize keeps just the message.
        std::string text(4096, '\0');
        GLsizei length = 0;
        getter(object, static_cast<GLsizei>(text.size()), &length, text.data());
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    void attach(GLenum type, const std::string &source)
    {
        GLuint shader = glCreateShader(type);
        // Stored before compiling, so the destructor releases the shader also when compilation
        // fails.
        shaders.push_back(shader);
        const char *text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_TRUE(compiled) << log(shader, glGetShaderInfoLog) << source;
        glAttachShader(program, shader);
    }

    GLuint program = 0;
    GLuint vertex_array = 0;
    std::vector<GLuint> shaders;
};

class OptimizationTest : public PassTest {
protected:
    // The vertex and fragment texts of the module after generation, optimised or not.
    std::pair<std::string, std::string> compile(bool optimized)
    {
        // The text is parsed on each call because generate and optimize change the stages in
        // place.
        Module &module = parse(module_text);
        generate(module);
        if (optimized)
            optimize(module);
        return {print(stage(VERTEX)), print(stage(FRAGMENT))};
    }
};

TEST_F(OptimizationTest, SamePixelsBeforeAndAfter)
{
    if (!(get_glsl_version() >= Version(3, 30)))
        GTEST_SKIP() << "the test's shaders are written for GLSL 3.30";
    // Static and placed after the version check, so a skipped test never constructs them.
    static Require shaders(ARB_shader_objects);
    static Require vertex_arrays(ARB_vertex_array_object);

    auto [vertex, fragment] = compile(false);
    auto [optimized_vertex, optimized_fragment] = compile(true);
    // Equal pixels would also result from an optimiser that does nothing; the shorter texts show
    // that it removed something.
    EXPECT_LT(optimized_vertex.size(), vertex.size());
    EXPECT_LT(optimized_fragment.size(), fragment.size());

    Pipeline original(vertex, fragment);
    Pipeline optimized(optimized_vertex, optimized_fragment);
    // The levels take different paths. At 0.3 the first loop breaks at i = 2 with steps = 0.375,
    // the second runs once and sets base to 0.25, and blue ends as 0.625. At 0.0 the second loop
    // does not run, and 0.9 returns early with blue 0.75.
    for (float level : {0.0F, 0.3F, 0.6F, 0.9F}) {
        std::array<unsigned char, 4> expected = original.draw(level);
        EXPECT_EQ(optimized.draw(level), expected) << "level " << level;
        // Blue is above zero on every path while the clear colour is zero, so two pipelines that
        // both draw nothing cannot pass as equal.
        EXPECT_NE(expected[2], 0) << "level " << level;
    }
}

} // namespace
} // namespace Qor::GL
