/*
 * Runs the generator on small parsed shaders and compares the printed GLSL of each stage with the
 * expected text, including the #line directives that tell written lines from generated ones. Each
 * test stores the parsed module first and then calls generate(), which works on that pointer.
 */
#include "gl/shaderlang/interfacegenerator.h"

#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/variableresolver.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class InterfaceGeneratorTest : public PassTest {
protected:
    // Resolves and generates every stage in order, as the compiler does.
    void generate()
    {
        // Goes by stage type, not by position in the module: a fragment stage looks up its
        // undeclared names in the outputs that the earlier stages have gathered by then.
        for (StageType type : {VERTEX, GEOMETRY, FRAGMENT}) {
            for (auto &target : module->stages) {
                if (target.type != type)
                    continue;
                target.required_version = Version(3, 30);
                ProgramCompiler::VariableResolver().apply(target);
                ProgramCompiler::InterfaceGenerator().apply(target);
                // Resolves again because the generator has added declarations and references and
                // has renamed others.
                ProgramCompiler::VariableResolver().apply(target);
            }
        }
    }

    // Has to be set from parse() before generate() dereferences it.
    Module *module = nullptr;
};

// Covers three ways for a vertex value to reach the fragment stage: uv through passthrough, depth
// through a local output and normal through an ordinary declaration.
TEST_F(InterfaceGeneratorTest, PassthroughAndUndeclaredInputs)
{
    module = &parse("#pragma QOR stage(vertex)\n"
                              "in vec4 position;\n"
                              "in vec2 uv;\n"
                              "out vec3 normal;\n"
                              "void main()\n"
                              "{\n"
                              "  normal = vec3(1.0);\n"
                              "  passthrough;\n"
                              "  gl_Position = position;\n"
                              "  out float depth = position.z;\n"
                              "}\n"
                              "#pragma QOR stage(fragment)\n"
                              "out vec4 color;\n"
                              "void main()\n"
                              "{\n"
                              "  color = vec4(uv, depth, normal.x) + undeclared;\n"
                              "  color *= uv.x;\n"
                              "}\n");
    generate();
    std::string vertex = print(stage(VERTEX));
    std::string fragment = print(stage(FRAGMENT));
    EXPECT_EQ(vertex, "#version 330\n"
                      "#line 2 1\n"
                      "in vec4 position;\n"
                      "in vec2 uv;\n"
                      "out vec3 normal;\n"
                      "#line 1 0\n"
                      "out vec4 _vs_out_position;\n"
                      "out vec2 _vs_out_uv;\n"
                      "out float depth;\n"
                      "#line 5 1\n"
                      "void main()\n"
                      "{\n"
                      "  normal = vec3(1.0);\n"
                      "#line 1 0\n"
                      "  _vs_out_position = position;\n"
                      "  _vs_out_uv = uv;\n"
                      "#line 9 1\n"
                      "  gl_Position = position;\n"
                      "  depth = position.z;\n"
                      "}");
    // Both uses of uv are renamed though only one input is declared, position is not declared
    // because nothing reads it, and the unknown name passes through untouched.
    EXPECT_EQ(fragment, "#version 330\n"
                        "#line 13 1\n"
                        "out vec4 color;\n"
                        "#line 1 0\n"
                        "in vec2 _vs_out_uv;\n"
                        "in float depth;\n"
                        "in vec3 normal;\n"
                        "#line 14 1\n"
                        "void main()\n"
                        "{\n"
                        "  color = vec4(_vs_out_uv, depth, normal.x)+undeclared;\n"
                        "  color *= _vs_out_uv.x;\n"
                        "}");
    // Only the vertex text is validated; the fragment text still contains an undeclared name.
    EXPECT_EQ(validate(vertex, VERTEX), "") << vertex;
}

// "out" is not allowed inside a function, also when the output is declared at the top.
TEST_F(InterfaceGeneratorTest, LocalOutputOfADeclaredNameBecomesAnAssignment)
{
    module = &parse("#pragma QOR stage(vertex)\n"
                    "out float depth;\n"
                    "void main()\n"
                    "{\n"
                    "  out float depth = 0.5;\n"
                    "  gl_Position = vec4(depth);\n"
                    "}\n");
    generate();
    std::string vertex = print(stage(VERTEX));
    EXPECT_EQ(vertex, "#version 330\n"
                      "#line 2 1\n"
                      "out float depth;\n"
                      "void main()\n"
                      "{\n"
                      "  depth = 0.5;\n"
                      "  gl_Position = vec4(depth);\n"
                      "}");
    EXPECT_EQ(validate(vertex, VERTEX), "") << vertex;
}

} // namespace
} // namespace Qor::GL
