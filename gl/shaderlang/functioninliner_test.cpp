/*
 * Checks the inliner by its printed result: a fragment shader is parsed and generated, the locator
 * and then the inliner run on its stage, and the text is compared with what is expected. The
 * locator has to go first and on the same stage, since the inliner recognises functions by the
 * pointers collected there. The table covers which calls are replaced and how a copy is wrapped or
 * converted; later tests cover calls that must stay and a full optimisation step.
 */
#include "gl/shaderlang/functioninliner.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/inlineablefunctionlocator.h"
#include "gl/shaderlang/nodegatherer.h"
#include "gl/shaderlang/passtest.h"

#include <gtest/gtest.h>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class FunctionInlinerTest : public PassTest {
protected:
    // The fragment stage after generation and one round of inlining.
    std::string inline_calls(const std::string &fragment, bool check = true)
    {
        // These declarations come first so that a fragment can use level, tint and color without
        // declaring them.
        Module &module = parse("#pragma QOR stage(fragment)\n"
                               "uniform float level;\n"
                               "uniform vec3 tint;\n"
                               "out vec4 color;\n" +
                               fragment);
        generate(module);
        Stage &target = stage(FRAGMENT);
        ProgramCompiler::InlineableFunctionLocator locator;
        locator.apply(target);
        // The inliner replaces expressions and removes no functions, so the expected texts still
        // hold functions whose last call is gone.
        ProgramCompiler::FunctionInliner(locator.inlineable_functions).apply(target);
        // Tests whose source is not valid GLSL, such as one with recursion, pass false, as
        // validation would fail there whatever the inliner does.
        if (check) {
            EXPECT_EQ(validate(print(target), FRAGMENT), "");
        }
        std::string result = statements(target);
        // 16 is the length of the searched line with its newline, so the result starts right after
        // the common declarations.
        return result.substr(result.find("out vec4 color;\n") + 16);
    }
};

// A copy that is not primary gets parentheses: 2.0 * sum() must become 2.0*(level+1.0), as a bare
// copy would read as 2.0*level+1.0. In 1.0 - (amount()) the definition found inside the
// parentheses is still set when the operand's slot is handled, so the old pair goes with the call
// and is not doubled.
TEST_F(FunctionInlinerTest, ReplacedSlots)
{
    struct Case {
        const char *name;
        std::string source;
        std::string inlined;
    };
    // scaled(1.0) stays for its parameter and twice() for its second call. later() stays because
    // extraction counts down from 2: entering the body leaves 1, the first statement uses that up,
    // and the return in second place is not taken. n / two() needs float(2), as a bare 2 would
    // make it an integer division. In the last case scaled is walked again for the call in main;
    // its own names must count then, or amount() would turn into a read of the local level.
    const Case cases[] = {
        {"initializer, parenthesised when not primary",
         "float twice() { return level * 2.0; }\n"
         "void main() { float x = twice(); color = vec4(x); }\n",
         "float twice()\n{\n  return level*2.0;\n}\n"
         "void main()\n{\n  float x = (level*2.0);\n  color = vec4(x);\n}\n"},
        {"operand keeps its precedence",
         "float sum() { return level + 1.0; }\n"
         "void main() { color = vec4(2.0 * sum()); }\n",
         "float sum()\n{\n  return level+1.0;\n}\n"
         "void main()\n{\n  color = vec4(2.0*(level+1.0));\n}\n"},
        {"argument and member access object, primary copies bare",
         "vec3 shade() { return tint; }\n"
         "float amount() { return level; }\n"
         "void main() { color = vec4(shade().xy, amount(), 1.0); }\n",
         "vec3 shade()\n{\n  return tint;\n}\n"
         "float amount()\n{\n  return level;\n}\n"
         "void main()\n{\n  color = vec4(tint.xy, level, 1.0);\n}\n"},
        {"parenthesised call is replaced as a whole",
         "float amount() { return -level; }\n"
         "void main() { color = vec4(1.0 - (amount())); }\n",
         "float amount()\n{\n  return -level;\n}\n"
         "void main()\n{\n  color = vec4(1.0-(-level));\n}\n"},
        {"statement, return and condition stay calls",
         "float a() { return level; }\n"
         "float b() { return level; }\n"
         "bool c() { return level > 0.0; }\n"
         "float d() { if (c()) return level; return a(); }\n"
         "void main() { b(); color = vec4(d(), d(), 0.0, 1.0); }\n",
         "float a()\n{\n  return level;\n}\n"
         "float b()\n{\n  return level;\n}\n"
         "bool c()\n{\n  return level>0.0;\n}\n"
         "float d()\n{\n  if(c())\n    return level;\n  return a();\n}\n"
         "void main()\n{\n  b();\n  color = vec4(d(), d(), 0.0, 1.0);\n}\n"},
        {"parameters, two calls, no leading return",
         "float scaled(float s) { return s * level; }\n"
         "float twice() { return level * 2.0; }\n"
         "float later() { float t = level; return t; }\n"
         "void nothing() { return; }\n"
         "void main() { color = vec4(scaled(1.0), twice(), twice(), later()); }\n",
         "float scaled(float s)\n{\n  return s*level;\n}\n"
         "float twice()\n{\n  return level*2.0;\n}\n"
         "float later()\n{\n  float t = level;\n  return t;\n}\n"
         "void nothing()\n{\n  return;\n}\n"
         "void main()\n{\n  color = vec4(scaled(1.0), twice(), twice(), later());\n}\n"},
        {"a local or parameter of the caller hiding a used name",
         "float amount() { return level; }\n"
         "vec3 shade() { return tint; }\n"
         "vec3 use(float tint) { return shade() * tint; }\n"
         "void main() { float level = 2.0; color = vec4(use(1.0), amount() * level); }\n",
         "float amount()\n{\n  return level;\n}\n"
         "vec3 shade()\n{\n  return tint;\n}\n"
         "vec3 use(float tint)\n{\n  return shade()*tint;\n}\n"
         "void main()\n{\n  float level = 2.0;\n  color = vec4(use(1.0), amount()*level);\n}\n"},
        {"a value of another type or of a type not known is converted to the return type",
         "uniform sampler2D image;\n"
         "float two() { return 2; }\n"
         "vec3 dim() { return tint * level; }\n"
         "vec2 size() { return textureSize(image, 0); }\n"
         "void main() { int n = int(level); color = size().x * vec4(dim(), n / two()); }\n",
         "uniform sampler2D image;\n"
         "float two()\n{\n  return 2;\n}\n"
         "vec3 dim()\n{\n  return tint*level;\n}\n"
         "vec2 size()\n{\n  return textureSize(image, 0);\n}\n"
         "void main()\n{\n  int n = int(level);\n"
         "  color = vec2(textureSize(image, 0)).x*vec4((tint*level), n/float(2));\n}\n"},
        {"a call in a function walked for its callers, hidden by that function's local",
         "float amount() { return level; }\n"
         "float scaled() { float level = 2.0; return level * amount(); }\n"
         "void main() { color = vec4(scaled()); }\n",
         "float amount()\n{\n  return level;\n}\n"
         "float scaled()\n{\n  float level = 2.0;\n  return level*amount();\n}\n"
         "void main()\n{\n  color = vec4(scaled());\n}\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inline_calls(c.source), c.inlined) << c.name;
}

// Whatever a call is bound to, it takes a body only from a function whose parameters it gives.
TEST_F(FunctionInlinerTest, CallWithArgumentsKeepsAParameterlessBodyOut)
{
    Module &module = parse("#pragma QOR stage(fragment)\n"
                           "out vec4 color;\n"
                           "float f() { return 0.25; }\n"
                           "void main() { color = vec4(f(1.5)); }\n");
    generate(module);
    Stage &target = stage(FRAGMENT);
    ProgramCompiler::NodeGatherer<FunctionDeclaration> functions;
    functions.apply(target);
    // The gatherer stops at the constructor; the call of f is its argument.
    ProgramCompiler::NodeGatherer<FunctionCall> constructors;
    constructors.apply(target);
    // Stops the test here on a mismatch, because the next line dereferences the first node.
    ASSERT_EQ(constructors.nodes.size(), 1u);
    // The reference cast throws when the argument is not a call, so a tree of another shape cannot
    // pass unnoticed.
    auto &call = dynamic_cast<FunctionCall &>(*constructors.nodes.front()->arguments.front());
    // The resolver would not bind f(1.5) to f(), as the argument counts differ, so the test does
    // it by hand. f has no parameters and this is its one call, so the locator lists it, and the
    // inliner's check for an empty argument list is what keeps 0.25 out.
    call.declaration = functions.nodes.front();

    ProgramCompiler::InlineableFunctionLocator locator;
    locator.apply(target);
    ProgramCompiler::FunctionInliner(locator.inlineable_functions).apply(target);
    EXPECT_NE(statements(target).find("color = vec4(f(1.5));"), std::string::npos)
        << statements(target);
}

// GLSL has no recursion, but a merged module can still hold a cycle; inlining it would never end.
TEST_F(FunctionInlinerTest, CallCyclesStay)
{
    // ping and pong take no parameters and are called once each, so call counts alone would let
    // both through; the search for cycles has to drop them. self is dropped as soon as its call is
    // met in its own body.
    const char *source = "float ping();\n"
                         "float pong() { return ping() + 1.0; }\n"
                         "float ping() { return pong() * 2.0; }\n"
                         "float self() { return self(); }\n"
                         "void main() { color = vec4(level); }\n";
    EXPECT_EQ(inline_calls(source, false), "float ping();\n"
                                           "float self()\n{\n  return self();\n}\n"
                                           "void main()\n{\n  color = vec4(level);\n}\n"
                                           "float pong()\n{\n  return ping()+1.0;\n}\n"
                                           "float ping()\n{\n  return pong()*2.0;\n}\n");
}

// GLSL rejects such a function; inlining it would hide that.
TEST_F(FunctionInlinerTest, ValueThatCannotTakeTheReturnTypeStays)
{
    // level is a float, which GLSL does not convert implicitly to int, so extraction gives null
    // and the call is left in place.
    const char *source = "int whole() { return level; }\n"
                         "void main() { color = vec4(whole()); }\n";
    EXPECT_EQ(inline_calls(source, false), "int whole()\n{\n  return level;\n}\n"
                                           "void main()\n{\n  color = vec4(whole());\n}\n");
}

// inner() turns into level within outer, and main gets a copy of level+1.0, so neither function
// has a call left and both can go in one optimize call.
TEST_F(FunctionInlinerTest, InlinedFunctionGoesInTheSameStep)
{
    Module &module = parse("#pragma QOR stage(fragment)\n"
                           "uniform float level;\n"
                           "out vec4 color;\n"
                           "float inner() { return level; }\n"
                           "float outer() { return inner() + 1.0; }\n"
                           "void main() { color = vec4(outer()); }\n");
    generate(module);
    Stage &target = stage(FRAGMENT);
    EXPECT_TRUE(ProgramCompiler::optimize(target));
    EXPECT_EQ(statements(target), "#version 330\n"
                                  "uniform float level;\n"
                                  "out vec4 color;\n"
                                  "void main()\n{\n  color = vec4((level+1.0));\n}\n");
    EXPECT_EQ(validate(print(target), FRAGMENT), "");
}

} // namespace
} // namespace Qor::GL
