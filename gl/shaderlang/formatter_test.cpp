#include "gl/shaderlang/formatter.h"

#include "gl/shaderlang/binaryexpression.h"
#include "gl/shaderlang/expressionstatement.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/unaryexpression.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

class FormatterTest : public PassTest {
protected:
    // Prints the stage at the version and checks the text with glslangValidator.
    std::string print_valid(StageType type, Version version)
    {
        Stage &target = stage(type);
        // Set before printing, because the version decides the header, the numbering of directives
        // and the interface keywords.
        target.required_version = version;
        std::string text = print(target);
        // A validation error does not end the test: the text is still returned, so the caller's
        // comparison shows its difference as well.
        EXPECT_EQ(validate(text, type), "") << text;
        return text;
    }

    FunctionDeclaration &main_function(StageType type)
    {
        return dynamic_cast<FunctionDeclaration &>(*stage(type).content.body.back());
    }
};

const char *const minimal_vertex = "#pragma QOR stage(vertex)\n"
                                   "void main()\n"
                                   "{\n"
                                   "  gl_Position = vec4(0.0);\n"
                                   "}\n";

TEST_F(FormatterTest, HeaderVariants)
{
    struct Case {
        Version version;
        std::vector<std::string> extensions;
        std::string expected;
    };
    const std::string body = "void main()\n{\n  gl_Position = vec4(0.0);\n}";
    const Case cases[] = {
        {{}, {}, "#line 1 1\n" + body},
        {{1, 20}, {}, "#version 120\n#line 1 1\n" + body},
        {{1, 50},
         {"GL_ARB_explicit_attrib_location", "GL_ARB_uniform_buffer_object"},
         "#version 150\n"
         "#extension GL_ARB_explicit_attrib_location: require\n"
         "#extension GL_ARB_uniform_buffer_object: require\n"
         "\n"
         "#line 1 1\n" +
             body},
        {{3, 30}, {}, "#version 330\n#line 2 1\n" + body},
        {{4, 50}, {}, "#version 450\n#line 2 1\n" + body},
    };
    for (const Case &test : cases) {
        // Parsed anew for each case, or the extensions added for one would show up in the next.
        parse(minimal_vertex);
        for (const auto &name : test.extensions)
            stage(VERTEX).required_extensions.push_back(extension(name));
        EXPECT_EQ(print_valid(VERTEX, test.version), test.expected);
    }
}

TEST_F(FormatterTest, ExtensionsNeedNames)
{
    parse(minimal_vertex);
    stage(VERTEX).required_extensions.push_back(extension("GL_ARB_gpu_shader5"));
    // Made without a naming function, which matters only because the stage requires an extension.
    ProgramCompiler::Formatter formatter;
    EXPECT_THROW(formatter.apply(stage(VERTEX)), std::logic_error);
}

// Statements from lines 10 and 11 follow each other, line 13 after a blank line, line 20 after
// a new directive.
TEST_F(FormatterTest, LineDirectivesFollowTheSource)
{
    parse("#pragma QOR stage(vertex)\n" + std::string(8, '\n') +
          "uniform vec4 a;\n"
          "uniform vec4 b;\n"
          "\n"
          "uniform vec4 c;\n" +
          std::string(6, '\n') + "void main() { gl_Position = a + b + c; }\n");
    EXPECT_EQ(print_valid(VERTEX, {3, 30}), "#version 330\n"
                                            "#line 10 1\n"
                                            "uniform vec4 a;\n"
                                            "uniform vec4 b;\n"
                                            "\n"
                                            "uniform vec4 c;\n"
                                            "#line 20 1\n"
                                            "void main()\n"
                                            "{\n"
                                            "#line 20 1\n"
                                            "  gl_Position = a+b+c;\n"
                                            "}");
}

TEST_F(FormatterTest, DirectiveBefore330NamesThePreviousLine)
{
    for (auto [version, expected] : {std::pair{Version(1, 20), "#line 9 2\n"},
                                     std::pair{Version(3, 30), "#line 10 2\n"}}) {
        ProgramParser parser;
        Module *module = parser.parse(std::string(9, '\n') + "uniform vec4 a;", "other.glsl", 2);
        module->shared.required_version = version;
        ProgramCompiler::Formatter formatter;
        formatter.apply(module->shared);
        EXPECT_NE(formatter.formatted.find(expected), std::string::npos) << formatter.formatted;
    }
}

TEST_F(FormatterTest, GeneratedStatementsHaveNoDirective)
{
    parse(minimal_vertex);
    Stage &vertex = stage(VERTEX);
    // The new nodes keep source 0, where the formatter starts, so the first directive appears only
    // at main. Each goes to the front, which is why b is printed before a.
    for (const char *name : {"a", "b"}) {
        auto *variable = new VariableDeclaration;
        variable->interface = "out";
        variable->type = "float";
        variable->name = name;
        vertex.content.body.emplace_front(variable);
    }
    EXPECT_EQ(print_valid(VERTEX, {3, 30}), "#version 330\n"
                                            "out float b;\n"
                                            "out float a;\n"
                                            "#line 2 1\n"
                                            "void main()\n"
                                            "{\n"
                                            "  gl_Position = vec4(0.0);\n"
                                            "}");
}

TEST_F(FormatterTest, StatementsAndBlocks)
{
    // Several statements share a source line here on purpose, so that both the brace rules and the
    // return to an earlier line are exercised.
    parse(R"(#pragma QOR stage(vertex)
struct Light { vec3 direction; float power[2]; };
uniform Lights { Light lights[4]; int count; };
layout(location=0) in vec4 position;
out vec2 uv;
const float scale = 2.0;
float twice(in float x, out float y);
float twice(in float x, out float y) { y = x; return x*scale; }
void main()
{
  float sum = 0.0;
  for(int i = 0; i<count; ++i)
    sum += lights[i].power[0];
  while(sum>1.0) { sum -= 1.0; sum *= 0.5; }
  for(;;) break;
  for(int i = 0; i<2; i++) { }
  if(sum>0.5)
    sum = 0.5;
  else if(sum<0.1)
    sum = 0.1;
  else
  { sum = twice(sum, sum); }
  uv = sum<0.3 ? position.xy : -position.yx;
  gl_Position = position;
}
)");
    EXPECT_EQ(print_valid(VERTEX, {3, 30}), R"(#version 330
#line 2 1
struct Light
{
#line 2 1
  vec3 direction;
#line 2 1
  float power[2];
};
#line 3 1
uniform Lights
{
#line 3 1
  Light lights[4];
#line 3 1
  int count;
};
#line 4 1
layout(location=0) in vec4 position;
out vec2 uv;
const float scale = 2.0;
float twice(in float x, out float y);
float twice(in float x, out float y)
{
#line 8 1
  y = x;
#line 8 1
  return x*scale;
}
#line 9 1
void main()
{
  float sum = 0.0;
  for(int i = 0; i<count; ++i)
    sum += lights[i].power[0];
  while(sum>1.0)
  {
#line 14 1
    sum -= 1.0;
#line 14 1
    sum *= 0.5;
  }
#line 15 1
  for(;;)
#line 15 1
    break;
  for(int i = 0; i<2; i++) { }
  if(sum>0.5)
    sum = 0.5;
  else if(sum<0.1)
    sum = 0.1;
  else
    sum = twice(sum, sum);
  uv = sum<0.3?position.xy:-position.yx;
  gl_Position = position;
})");
}

TEST_F(FormatterTest, OldInterfaceQualifiersBelow130)
{
    parse(R"(#pragma QOR stage(vertex)
in vec4 position;
out vec4 color;
void copy(in vec4 from, out vec4 to) { to = from; }
void main() { copy(position, color); gl_Position = position; }
#pragma QOR stage(fragment)
in vec4 color;
void main() { gl_FragColor = color; }
)");
    std::string vertex = print_valid(VERTEX, {1, 20});
    std::string fragment = print_valid(FRAGMENT, {1, 20});
    EXPECT_EQ(vertex, "#version 120\n"
                      "#line 1 1\n"
                      "attribute vec4 position;\n"
                      "varying vec4 color;\n"
                      "void copy(in vec4 from, out vec4 to)\n"
                      "{\n"
                      "#line 3 1\n"
                      "  to = from;\n"
                      "}\n"
                      "#line 4 1\n"
                      "void main()\n"
                      "{\n"
                      "#line 4 1\n"
                      "  copy(position, color);\n"
                      "#line 4 1\n"
                      "  gl_Position = position;\n"
                      "}");
    EXPECT_EQ(fragment, "#version 120\n"
                        "#line 6 1\n"
                        "varying vec4 color;\n"
                        "void main()\n"
                        "{\n"
                        "#line 7 1\n"
                        "  gl_FragColor = color;\n"
                        "}");
    // The vertex output and the fragment input must both have become varying for the two stages to
    // link.
    EXPECT_EQ(link(vertex, fragment), "");
}

// An else after an unbraced if without else of its own would bind to that inner if.
TEST_F(FormatterTest, DanglingElseGetsBraces)
{
    // The first two ifs need braces, the second because its loop ends in an open if. In the third
    // the inner if has its own else, so the outer else cannot bind to it and no braces are added.
    parse(R"(#pragma QOR stage(fragment)
uniform float a;
uniform float b;
out vec4 color;
void main()
{
  color = vec4(0.0);
  if(a>0.0) { if(b>0.0) color.r = 1.0; } else color.g = 1.0;
  if(a>0.0) { for(;;) if(b>0.0) break; } else color.b = 1.0;
  if(a>0.0) { if(b>0.0) color.a = 1.0; else color.a = 2.0; } else color.a = 3.0;
}
)");
    std::string text = print_valid(FRAGMENT, {3, 30});
    // Starts at the first indented if, leaving out the header, the declarations and the first
    // assignment.
    EXPECT_EQ(text.substr(text.find("  if")), R"(  if(a>0.0)
  {
#line 8 1
    if(b>0.0)
#line 8 1
      color.r = 1.0;
  }
  else
#line 8 1
    color.g = 1.0;
  if(a>0.0)
  {
#line 9 1
    for(;;)
#line 9 1
      if(b>0.0)
#line 9 1
        break;
  }
  else
#line 9 1
    color.b = 1.0;
  if(a>0.0)
#line 10 1
    if(b>0.0)
#line 10 1
      color.a = 1.0;
    else
#line 10 1
      color.a = 2.0;
  else
#line 10 1
    color.a = 3.0;
})");
}

TEST_F(FormatterTest, SignsDoNotFuse)
{
    parse(R"(#pragma QOR stage(fragment)
uniform float a;
out vec4 color;
void main()
{
  float b = a - -a;
  float c = a + +a;
  float d = -a;
  float e = a - (-a) + -1.0;
  color = vec4(b, c, d, e);
}
)");
    std::string text = print_valid(FRAGMENT, {3, 30});
    // Without the space, "a--a" would be read as a decrement. Different signs, as in "+-1.0", and
    // signs kept apart by a parenthesis need none.
    EXPECT_NE(text.find("float b = a- -a;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("float c = a+ +a;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("float e = a-(-a)+-1.0;\n"), std::string::npos) << text;
}

TEST_F(FormatterTest, EmptiedLayoutIsDropped)
{
    parse(R"(#pragma QOR stage(fragment)
layout(location=0) out vec4 color;
void main() { color = vec4(1.0); }
)");
    auto &color = dynamic_cast<VariableDeclaration &>(*stage(FRAGMENT).content.body.front());
    // The layout object stays in place with no qualifiers, as a pass may leave it.
    color.layout->qualifiers.clear();
    std::string text = print_valid(FRAGMENT, {3, 30});
    // The newline before "out" makes sure that neither "layout()" nor a stray space is left in
    // front.
    EXPECT_NE(text.find("\nout vec4 color;\n"), std::string::npos) << text;
}

} // namespace
} // namespace Qor::GL
