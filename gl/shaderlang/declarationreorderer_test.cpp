/*
 * Tests the two passes that tidy the top level of a merged stage: the combiner, which joins
 * repeated declarations, and the reorderer, which sorts them. Each test parses a source, applies
 * its passes to one stage and compares the printed statements, so the order of the lines is part
 * of what is checked. The reordering test must also resolve calls first and validates the final
 * text as GLSL.
 */
#include "gl/shaderlang/declarationreorderer.h"

#include "gl/shaderlang/declarationcombiner.h"
#include "gl/shaderlang/functionresolver.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/variableresolver.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

using DeclarationOrderTest = PassTest;

TEST_F(DeclarationOrderTest, LaterVariablesCompleteEarlierOnes)
{
    // The repeated declarations of tint overwrite location 1 with 3, keep binding=2, append std140
    // and change vec4 to vec3. scale gains the initializer but stays a uniform, since only type,
    // initializer and layout are taken over. The two variables a stay, because nested blocks are
    // not combined.
    parse("layout(location=1, binding=2) uniform vec4 tint;\n"
          "uniform float scale;\n"
          "layout(location=3) uniform vec4 tint;\n"
          "const float scale = 2.0;\n"
          "layout(std140) uniform vec3 tint;\n"
          "void f() { float a; float a; }\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::DeclarationCombiner().apply(shared);
    EXPECT_EQ(statements(shared), "layout(location=3, binding=2, std140) uniform vec3 tint;\n"
                                  "uniform float scale = 2.0;\n"
                                  "void f()\n"
                                  "{\n"
                                  "  float a;\n"
                                  "  float a;\n"
                                  "}\n");
}

TEST_F(DeclarationOrderTest, LaterFunctionBodyReplacesEarlierOne)
{
    parse("float shade(vec3 n) { return n.x; }\n"
          "float shade(vec3 n);\n"
          "float shade(vec3 n) { return n.y; }\n");
    Stage &shared = stage(SHARED);
    ProgramCompiler::DeclarationCombiner().apply(shared);
    // All three declarations remain, but the first has lost its body and prints as a prototype
    // like the second.
    EXPECT_EQ(statements(shared), "float shade(vec3 n);\n"
                                  "float shade(vec3 n);\n"
                                  "float shade(vec3 n)\n"
                                  "{\n"
                                  "  return n.y;\n"
                                  "}\n");
}

// Calls bind to the declarations before them, so callees defined later are reached through
// their prototypes.
TEST_F(DeclarationOrderTest, StructsVariablesThenCalleesFirst)
{
    // The source mixes the cases that matter: top() calls two functions defined after it and
    // itself, ping() and pong() call each other, and variables stand between functions.
    parse("#pragma QOR stage(fragment)\n"
          "precision highp float;\n"
          "struct Light { float power; };\n"
          "float middle();\n"
          "float leaf();\n"
          "float pong(float x);\n"
          "Light light;\n"
          "float top() { return middle() + leaf() + top(); }\n"
          "out vec4 color;\n"
          "float middle() { return leaf(); }\n"
          "float leaf() { return light.power; }\n"
          "float ping(float x) { return x > 0.0 ? pong(x - 1.0) : 0.0; }\n"
          "float pong(float x) { return ping(x); }\n"
          "void main() { color = vec4(top() + ping(1.0)); }\n");
    Stage &fragment = stage(FRAGMENT);
    // Appears in the expected text as the line #version 330.
    fragment.required_version = Version(3, 30);
    // Merged modules can declare a struct after its first use; the parser cannot.
    auto &body = fragment.content.body;
    // Takes the second statement, the struct, and puts it before the ninth, the body of middle(),
    // so that light now comes before its type.
    body.splice(std::next(body.begin(), 8), body, std::next(body.begin()));
    // The reorderer finds callees through resolved calls; an unresolved one would impose no order.
    ProgramCompiler::FunctionResolver().apply(fragment);
    ProgramCompiler::DeclarationReorderer().apply(fragment);
    // The first pass places the prototypes and leaf(), the second middle(), which needed leaf(),
    // and the third top(). The fourth places nothing, because ping() and pong() wait for each
    // other and main() waits for ping(), so these three keep their order.
    EXPECT_EQ(statements(fragment), "#version 330\n"
                                    "precision highp float;\n"
                                    "struct Light\n"
                                    "{\n"
                                    "  float power;\n"
                                    "};\n"
                                    "Light light;\n"
                                    "out vec4 color;\n"
                                    "float middle();\n"
                                    "float leaf();\n"
                                    "float pong(float x);\n"
                                    "float leaf()\n"
                                    "{\n"
                                    "  return light.power;\n"
                                    "}\n"
                                    "float middle()\n"
                                    "{\n"
                                    "  return leaf();\n"
                                    "}\n"
                                    "float top()\n"
                                    "{\n"
                                    "  return middle()+leaf()+top();\n"
                                    "}\n"
                                    "float ping(float x)\n"
                                    "{\n"
                                    "  return x>0.0?pong(x-1.0):0.0;\n"
                                    "}\n"
                                    "float pong(float x)\n"
                                    "{\n"
                                    "  return ping(x);\n"
                                    "}\n"
                                    "void main()\n"
                                    "{\n"
                                    "  color = vec4(top()+ping(1.0));\n"
                                    "}\n");
    // Checks that the sorted text is also accepted as GLSL, and prints it when it is not.
    std::string text = print(fragment);
    EXPECT_EQ(validate(text, FRAGMENT), "") << text;
}

} // namespace
} // namespace Qor::GL
