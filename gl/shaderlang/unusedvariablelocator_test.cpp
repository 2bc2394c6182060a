/*
 * Checks the removal of dead code on small shaders by comparing the printed stage, or the set of
 * marked nodes, with what has to remain. A table of cases covers writes within one fragment stage,
 * and a larger shader covers declarations, functions and the link between two stages. The tests at
 * the end run the locators by hand and provoke a failed removal. A shared helper puts the same
 * uniforms and output before a fragment source and cuts them off the result again.
 */
#include "gl/shaderlang/unusedvariablelocator.h"

#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/unusedfunctionlocator.h"
#include "gl/shaderlang/variabledeclaration.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class DeadCodeTest : public PassTest {
protected:
    // The fragment stage after generation and optimisation, from the first function on.
    std::string optimized(const std::string &fragment)
    {
        Module &module = parse("#pragma QOR stage(fragment)\n"
                               "uniform float level;\n"
                               "uniform bool flag;\n"
                               "out vec4 color;\n" +
                               fragment);
        generate(module);
        optimize(module);
        Stage &target = stage(FRAGMENT);
        EXPECT_EQ(validate(print(target), FRAGMENT), "");
        std::string result = statements(target);
        // The marker has 16 characters with its newline, so the result starts right after it, and
        // the expected texts need not list the version line or the uniforms. The marker is there
        // to be found even when nothing uses color, as fragment outputs stay.
        return result.substr(result.find("out vec4 color;\n") + 16);
    }
};

TEST_F(DeadCodeTest, Assignments)
{
    struct Case {
        const char *name;
        std::string source;
        std::string kept;
    };
    // In the first case a = 2.0 finds the initializer 1.0 pending and marks it, a = level does the
    // same to a = 2.0, and vec4(a) reads the last one; the declaration stays without its
    // initializer. In the case with a break, a = level would replace a = 1.0 within the pass, but
    // the break lets the code after the loop see 1.0. In the last case nothing reads x and y, yet
    // both stay, since removing their values would drop calls that change counter.
    const Case cases[] = {
        {"overwritten initializer and assignment",
         "void main() { float a = 1.0; a = 2.0; a = level; color = vec4(a); }\n",
         "void main()\n{\n  float a;\n  a = level;\n  color = vec4(a);\n}\n"},
        {"unread local with its assignments",
         "void main() { float a = level; a = 2.0; color = vec4(1.0); }\n",
         "void main()\n{\n  color = vec4(1.0);\n}\n"},
        {"one branch keeps the earlier write, both branches replace it",
         "void main() { float a = 1.0; float b = 1.0;\n"
         "  if (flag) a = 2.0;\n"
         "  if (flag) b = 2.0; else b = 3.0;\n"
         "  color = vec4(a, b, 0.0, 1.0); }\n",
         "void main()\n{\n  float a = 1.0;\n  float b;\n  if(flag)\n    a = 2.0;\n"
         "  if(flag)\n    b = 2.0;\n  else\n    b = 3.0;\n  color = vec4(a, b, 0.0, 1.0);\n}\n"},
        {"a read in one branch keeps the earlier write",
         "void main() { float a = 1.0; float b = 0.0;\n"
         "  if (flag) b = a; else a = 2.0;\n"
         "  color = vec4(a, b, 0.0, 1.0); }\n",
         "void main()\n{\n  float a = 1.0;\n  float b = 0.0;\n  if(flag)\n    b = a;\n"
         "  else\n    a = 2.0;\n  color = vec4(a, b, 0.0, 1.0);\n}\n"},
        {"compound, self-reading, element and component writes keep earlier ones",
         "void main() { float a = level; a += 1.0; float b = level; b = b * 2.0;\n"
         "  float c[2]; c[0] = 1.0; c[1] = 2.0; vec2 d = vec2(level); d.y = 0.0;\n"
         "  color = vec4(a, b, c[0] + c[1], d.x + d.y); }\n",
         "void main()\n{\n  float a = level;\n  a += 1.0;\n  float b = level;\n  b = b*2.0;\n"
         "  float c[2];\n  c[0] = 1.0;\n  c[1] = 2.0;\n  vec2 d = vec2(level);\n  d.y = 0.0;\n"
         "  color = vec4(a, b, c[0]+c[1], d.x+d.y);\n}\n"},
        {"component write to an output keeps the earlier write",
         "void main() { color = vec4(level); color.rgb = vec3(0.5); }\n",
         "void main()\n{\n  color = vec4(level);\n  color.rgb = vec3(0.5);\n}\n"},
        {"a loop may not run: its writes keep earlier ones, and reads carry to the next pass",
         "void main() { float a = 1.0; float p = 0.0; float q = 1.0;\n"
         "  for (int i = 0; i < int(level); ++i) { a = 2.0; p = q; q = level; }\n"
         "  color = vec4(a, p, 0.0, 1.0); }\n",
         "void main()\n{\n  float a = 1.0;\n  float p = 0.0;\n  float q = 1.0;\n"
         "  for(int i = 0; i<int(level); ++i)\n  {\n    a = 2.0;\n    p = q;\n    q = level;\n  }\n"
         "  color = vec4(a, p, 0.0, 1.0);\n}\n"},
        {"unread loop counter goes with its loop header",
         "void main() { float s = 0.0; for (int i = 0; ; ) { s += 1.0; if (s > level) break; }\n"
         "  color = vec4(s); }\n",
         "void main()\n{\n  float s = 0.0;\n  for(;;)\n  {\n    s += 1.0;\n    if(s>level)\n"
         "      break;\n  }\n  color = vec4(s);\n}\n"},
        {"writes before a return or break stay",
         "void main() { float a = 0.0;\n"
         "  for (int i = 0; i < 4; ++i) { a = 1.0; if (flag) break; a = level; }\n"
         "  if (level > a) { color = vec4(0.0); return; }\n"
         "  color = vec4(1.0); }\n",
         "void main()\n{\n  float a = 0.0;\n  for(int i = 0; i<4; ++i)\n  {\n    a = 1.0;\n    "
         "if(flag)\n"
         "      break;\n    a = level;\n  }\n  if(level>a)\n  {\n    color = vec4(0.0);\n"
         "    return;\n  }\n  color = vec4(1.0);\n}\n"},
        {"out and inout parameters are read when the function ends",
         "void get(out float v, inout float w, float x) { x = 1.0; v = level; w = v + x; }\n"
         "void main() { float a; float b = 0.0; get(a, b, 0.0); color = vec4(a, b, 0.0, 1.0); }\n",
         "void get(out float v, inout float w, float x)\n{\n  x = 1.0;\n  v = level;\n  w = "
         "v+x;\n}\n"
         "void main()\n{\n  float a;\n  float b = 0.0;\n  get(a, b, 0.0);\n"
         "  color = vec4(a, b, 0.0, 1.0);\n}\n"},
        {"a call reads the globals that the function reads",
         "float g;\n"
         "float read_g(float s) { return g * s; }\n"
         "void main() { g = 1.0; float x = read_g(2.0); g = level; color = vec4(x, g, 0.0, 1.0); "
         "}\n",
         "void main()\n{\n  g = 1.0;\n  float x = read_g(2.0);\n  g = level;\n"
         "  color = vec4(x, g, 0.0, 1.0);\n}\n"},
        {"a global that functions only write goes with the writes",
         "float g;\n"
         "void set_g() { g = level; }\n"
         "void main() { set_g(); g = 1.0; color = vec4(level); }\n",
         "void set_g()\n{\n}\n"
         "void main()\n{\n  set_g();\n  color = vec4(level);\n}\n"},
        {"a value that calls a user function stays",
         "float counter;\n"
         "float bump(float s) { counter += s; return counter; }\n"
         "void main() { float x; x = bump(1.0); float y = bump(2.0); color = vec4(counter); }\n",
         "void main()\n{\n  float x;\n  x = bump(1.0);\n  float y = bump(2.0);\n"
         "  color = vec4(counter);\n}\n"},
    };
    for (const Case &c : cases) {
        std::string result = optimized(c.source);
        // Functions other than main only matter where the case shows them.
        if (c.kept.rfind("void main", 0) == 0)
            result = result.substr(result.find("void main"));
        EXPECT_EQ(result, c.kept) << c.name;
    }
}

// Sets things to keep beside things to drop. light_color has no reader but stays, since a block
// keeps its layout while one member is used, whereas Unused goes as a whole. Returned is held by a
// return type and Built by a constructor call; Unneeded has neither. only_by_unused has its single
// reader in unused_function, so it can go only once that function is gone.
TEST_F(DeadCodeTest, DeclarationsAndFunctions)
{
    // The fragment stage reads used_later but not unused_later, which decides that the second
    // output goes, together with the write to it.
    Module &module = parse("#pragma QOR stage(vertex)\n"
                           "in vec4 position;\n"
                           "in vec3 unread;\n"
                           "uniform float only_by_unused;\n"
                           "uniform Lights { vec4 light_color; float light_power; };\n"
                           "uniform Unused { float nothing; };\n"
                           "out vec2 used_later;\n"
                           "out float unused_later;\n"
                           "struct Unneeded { float a; };\n"
                           "struct Returned { float a; };\n"
                           "struct Built { float a; };\n"
                           "float unused_function() { return only_by_unused; }\n"
                           "Returned make() { Returned r; r.a = 1.0; return r; }\n"
                           "float helper(float s);\n"
                           "void main()\n"
                           "{\n"
                           "  used_later = position.xy;\n"
                           "  unused_later = position.z;\n"
                           "  gl_Position = position * light_power * helper(2.0) * Built(2.0).a;\n"
                           "  make();\n"
                           "}\n"
                           "float helper(float s) { return s; }\n"
                           "#pragma QOR stage(fragment)\n"
                           "out vec4 color;\n"
                           "void main() { color = vec4(used_later, 0.0, 1.0); }\n");
    generate(module);
    optimize(module);
    Stage &vertex = stage(VERTEX);
    // The definition of helper is expected before main and its prototype gone, although the source
    // defines it after main.
    EXPECT_EQ(statements(vertex),
              "#version 330\n"
              "struct Returned\n{\n  float a;\n};\n"
              "struct Built\n{\n  float a;\n};\n"
              "in vec4 position;\n"
              "uniform Lights\n{\n  vec4 light_color;\n  float light_power;\n};\n"
              "out vec2 used_later;\n"
              "Returned make()\n{\n  Returned r;\n  r.a = 1.0;\n  return r;\n}\n"
              "float helper(float s)\n{\n  return s;\n}\n"
              "void main()\n"
              "{\n"
              "  used_later = position.xy;\n"
              "  gl_Position = position*light_power*helper(2.0)*Built(2.0).a;\n"
              "  make();\n"
              "}\n");
    EXPECT_EQ(vertex.out_variables.count("unused_later"), 0U);
    // Linking the two printed stages shows that the outputs left still match the inputs of the
    // fragment stage.
    EXPECT_EQ(link(print(vertex), print(stage(FRAGMENT))), "");
}

// Nothing here calls main or writes color: main stays because the function locator exempts it by
// name, and color because it is a fragment output.
TEST_F(DeadCodeTest, EmptyMainStays)
{
    EXPECT_EQ(optimized("void main() {}\n"), "void main()\n{\n}\n");
}

// Merged modules can leave prototypes: one for a function defined after its callers, or one
// that only names a struct.
TEST_F(DeadCodeTest, PrototypesKeepWhatTheyStandFor)
{
    parse("#pragma QOR stage(fragment)\n"
          "struct Result { float a; };\n"
          "Result external();\n"
          "float later();\n"
          "void main() { later(); }\n"
          "float later() { return 1.0; }\n");
    Stage &target = stage(FRAGMENT);
    // The resolvers run by hand in place of generate and optimize, because the locators need calls
    // and references bound to their declarations.
    ProgramCompiler::FunctionResolver().apply(target);
    ProgramCompiler::VariableResolver().apply(target);
    ProgramCompiler::UnusedVariableLocator variables;
    variables.apply(target);
    // Result has no variable and no constructor call; its name as the return type of external is
    // enough to keep it.
    EXPECT_TRUE(variables.unused_nodes.empty());
    ProgramCompiler::UnusedFunctionLocator functions;
    functions.apply(target);
    // main is exempt, and later is called through its prototype before its definition is reached,
    // so both of its declarations count as used. That leaves external, the second node of the
    // stage after struct Result.
    ASSERT_EQ(functions.unused_nodes.size(), 1U);
    EXPECT_EQ(*functions.unused_nodes.begin(), std::next(target.content.body.begin())->get());
}

TEST_F(DeadCodeTest, FailedRemovalIsAnError)
{
    Module &module = parse("#pragma QOR stage(fragment)\n"
                           "out vec4 color;\n"
                           "void main() { color = vec4(1.0); }\n");
    // This declaration belongs to no stage, so remove_unused cannot find it; the exception keeps a
    // node that was marked but not removed from going unnoticed.
    VariableDeclaration elsewhere;
    EXPECT_THROW(ProgramCompiler::remove_unused(stage(FRAGMENT), {&elsewhere}), std::logic_error);
    // The output and main both have to stay, so there is nothing to remove and optimize returns
    // false.
    EXPECT_FALSE(ProgramCompiler::optimize(stage(FRAGMENT)));
    static_cast<void>(module);
}

} // namespace
} // namespace Qor::GL
