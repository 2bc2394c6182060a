/*
 * Checks the parser by comparing text: most cases parse a short module, turn the tree into a
 * compact string with TreeDump and compare it with the expected string, or compare the message of
 * the error thrown. Three parameterized suites cover function bodies, whole modules and error
 * messages, all fed from tables of Case. The single tests after them look at what a dump does not
 * show, such as source and line numbers, stage links, versions and constructor flags, and at reuse
 * of a parser, streams, the nesting limit and damaged input.
 */
#include "gl/shaderlang/programparser.h"

#include "gl/shaderlang/treedump.h"
#include "io/teststream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using ProgramSyntax::FunctionDeclaration;
using ProgramSyntax::Module;
using ProgramSyntax::Statement;
using ProgramSyntax::TreeDump;

// The module belongs to the local parser, so it has to become a string before this function
// returns.
std::string dump(const std::string &text)
{
    ProgramParser parser;
    return TreeDump::of(*parser.parse(text, "test.glsl", 1));
}

// The statements of a function body, without the function around them.
std::string dump_body(const std::string &code)
{
    // Declared outside the expression because the module and the function taken from it below are
    // valid only as long as this parser lives.
    ProgramParser parser;
    Module *module = parser.parse("void f() {" + code + "}", "test.glsl", 1);
    // The wrapper text starts with the function, so it is the front statement of the shared
    // section. The cast is to a reference, so a node of another type throws std::bad_cast instead
    // of giving a null pointer.
    auto &function = dynamic_cast<FunctionDeclaration &>(*module->shared.content.body.front());
    return TreeDump::statements(function.body);
}

// Gives the message of the std::runtime_error that ends the parse. Exceptions of other types pass
// through and fail the calling test.
std::string error_of(const std::string &text)
{
    ProgramParser parser;
    try {
        parser.parse(text, "test.glsl", 1);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    // A text that was wrongly accepted then shows up as a readable mismatch against the expected
    // message.
    return "no error";
}

// Plain pointers are enough, since the tables below fill them with string literals, which live as
// long as the program.
struct Case {
    const char *text;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be listed as the raw bytes of the struct instead of its source
// text.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.text;
}

// Statements in a function body.
class BodyTest : public testing::TestWithParam<Case> {};

TEST_P(BodyTest, Dump)
{
    // The text is wrapped in "void f() {...}" by dump_body, so each case holds statements only.
    EXPECT_EQ(dump_body(GetParam().text), GetParam().expected);
}

// In the dumps the operator comes first and the brackets show the grouping: "a - b - c" gives (-
// (- a b) c), which is (a - b) - c, while "a = b = c" groups to the right. Assignments start with
// set, and pre and post tell "++i" from "i++". Source parentheses remain as a paren node, so "(a +
// b) * c" differs from a tree grouped by precedence alone. The conditional is dumped as two nested
// nodes, ? around :.
INSTANTIATE_TEST_SUITE_P(
    Expressions, BodyTest,
    testing::Values(
        // Precedence and associativity
        Case{"a = b = c;", "(set= a (set= b c));"},
        Case{"a - b - c;", "(- (- a b) c);"},
        Case{"a + b * c;", "(+ a (* b c));"},
        Case{"a * b + c;", "(+ (* a b) c);"},
        Case{"(a + b) * c;", "(* (paren (+ a b)) c);"},
        Case{"a || b && c;", "(|| a (&& b c));"},
        Case{"a == b < c;", "(== a (< b c));"},
        Case{"a >> 1 <= b;", "(<= (>> a 1) b);"},
        Case{"a ^^ b | c & d ^ e;", "(^^ a (| b (^ (& c d) e)));"},
        Case{"a = b += c;", "(set= a (set+= b c));"},
        Case{"a<<=b;", "(set<<= a b);"},
        Case{"a |= b;", "(set|= a b);"},
        // The conditional operator
        Case{"c ? x : y;", "(? c (: x y));"},
        Case{"a ? b : c ? d : e;", "(? a (: b (? c (: d e))));"},
        Case{"x = c ? a : b;", "(set= x (? c (: a b)));"},
        // Prefix and postfix
        Case{"-a * b;", "(* (pre- a) b);"},
        Case{"-a.b;", "(pre- (. a b));"},
        Case{"-a++;", "(pre- (post++ a));"},
        Case{"a * -b;", "(* a (pre- b));"},
        Case{"x = -y;", "(set= x (pre- y));"},
        Case{"-(-a);", "(pre- (paren (pre- a)));"},
        Case{"!b;", "(pre! b);"},
        Case{"~a % b;", "(% (pre~ a) b);"},
        Case{"i++ + ++j;", "(+ (post++ i) (pre++ j));"},
        Case{"a+++b;", "(+ (post++ a) b);"},
        Case{"a<-b;", "(< a (pre- b));"},
        Case{"--i; i--;", "(pre-- i); (post-- i);"},
        // Calls and constructors
        Case{"x = vec3(1.0);", "(set= x (ctor vec3 1.0));"},
        Case{"foo(1.0, b);", "(call foo 1.0 b);"},
        Case{"f();", "(call f);"},
        Case{"m[i + 1] = f(g(x), -y);", "(set= ([ m (+ i 1)) (call f (call g x) (pre- y)));"},
        // Subscripts and member chains
        Case{"f(1, 2)[0];", "([ (call f 1 2) 0);"},
        Case{"a[i].x;", "(. ([ a i) x);"},
        Case{"a.b.c;", "(. (. a b) c);"},
        Case{"a[i][j];", "([ ([ a i) j);"},
        Case{"v.xyz * 2.0;", "(* (. v xyz) 2.0);"},
        // Numbers
        Case{"x = 1e-3+1.0;", "(set= x (+ 1e-3 1.0));"},
        Case{"x = 1.5E+2;", "(set= x 1.5E+2);"},
        Case{"x = 1.2.3;", "(set= x 1.2.3);"},
        Case{"x = true == false;", "(set= x (== true false));"}));

// A body of exactly one statement under if, else or a loop is dumped in angle brackets whether or
// not the source had braces, which is why the first two cases expect the same string. Empty bodies
// and longer ones get curly braces. An "else if" is an if nested as the single statement of the
// else, and omitted parts of a for header stay empty between the semicolons.
INSTANTIATE_TEST_SUITE_P(
    Statements, BodyTest,
    testing::Values(
        // Blocks and braces
        Case{"if (x) y = 1;", "if x <(set= y 1);>"},
        Case{"if (x) { y = 1; }", "if x <(set= y 1);>"},
        Case{"if (x) { }", "if x {}"},
        Case{"if (x) { a; b; } else c;", "if x {a; b;} else <c;>"},
        Case{"if (a) b; else if (c) d; else e;", "if a <b;> else <if c <d;> else <e;>>"},
        // Loops
        Case{"for (int i = 0; i < 3; i++) s += i;",
             "for (int i = 0; (< i 3); (post++ i)) <(set+= s i);>"},
        Case{"for (i = 0; ; ) { }", "for ((set= i 0);;) {}"},
        Case{"for (;;) break;", "for (;;) <break;>"},
        Case{"while (i < 3) { i++; continue; }", "while (< i 3) {(post++ i); continue;}"},
        // Other statements
        Case{"return; return a; discard;", "return; return a; discard;"},
        Case{"float x = 1.0;", "float x = 1.0;"},
        Case{"const highp vec3 k = vec3(1.0);", "const highp vec3 k = (ctor vec3 1.0);"},
        Case{"out vec4 color;", "out vec4 color;"},
        Case{"float a[]; float b[4];", "float a[]; float b[4];"},
        Case{"passthrough;", "passthrough;"}));

class GlobalTest : public testing::TestWithParam<Case> {};

TEST_P(GlobalTest, Dump)
{
    // Dumps the whole module, with the shared section first and each stage introduced by its name
    // in square brackets.
    EXPECT_EQ(dump(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramParser, GlobalTest,
    testing::Values(
        Case{"import lighting;", "import lighting;"},
        Case{"precision mediump float;", "precision mediump float;"},
        // Layouts
        Case{"layout(location = 0) in vec3 position;", "layout(location=0) in vec3 position;"},
        Case{"layout(std140, binding=2) uniform;", "layout(std140, binding=2) uniform;"},
        Case{"layout(triangles) in;", "layout(triangles) in;"},
        // Interface blocks
        Case{"uniform Params { mat4 mvp; vec4 color[2]; } params[];",
             "uniform Params {mat4 mvp; vec4 color[2];} params[];"},
        Case{"out Vertex { vec2 uv; } vertex;", "out Vertex {vec2 uv;} vertex;"},
        Case{"in Vertex { vec2 uv; };", "in Vertex {vec2 uv;};"},
        // Structs are types after their declaration
        Case{"struct Light { vec3 position; float intensity; }; uniform Light light; "
             "Light make(Light l);",
             "struct Light {vec3 position; float intensity;}; uniform Light light; "
             "Light make(Light l);"},
        // Variables and functions
        Case{"flat centroid out int id;", "centroid flat out int id;"},
        Case{"uniform sampler2DArrayShadow shadow; mat2x3 m; ivec4 v;",
             "uniform sampler2DArrayShadow shadow; mat2x3 m; ivec4 v;"},
        Case{"const float k[2] = 1.0;", "const float k[2] = 1.0;"},
        Case{"float f(in float a, out vec2 b, inout int c, float d);",
             "float f(in float a, out vec2 b, inout int c, float d);"},
        Case{"void main() { }", "void main() {}"},
        // Sections and passthrough in each of them
        Case{"void f() { passthrough; }\n"
             "#pragma QOR stage(vertex)\nvoid main() { passthrough; }\n"
             "#pragma QOR stage(geometry)\nvoid main() { passthrough[0]; }\n"
             "#pragma QOR stage(fragment)\nvoid main() { passthrough; }\n",
             "void f() {passthrough;} [vertex] void main() {passthrough;} "
             "[geometry] void main() {passthrough[0];} [fragment] void main() {passthrough;}"},
        Case{"//////vertex\nvoid main() {}\n//////fragment\n",
             "[vertex] void main() {} [fragment]"},
        Case{"float x; #pragma QOR stage(vertex)\nfloat y;", "float x; [vertex] float y;"},
        Case{"#pragma once\n#\nfloat x;", "float x;"},
        // Comments and white space
        Case{"float /* c */ x; // y\nfloat/**/z;\r\n\tfloat\fw;", "float x; float z; float w;"},
        Case{"float x;/", "float x;"},
        Case{"float x; /* never closed\nfloat y;", "float x;"},
        Case{"", ""}));

class ErrorTest : public testing::TestWithParam<Case> {};

TEST_P(ErrorTest, Message)
{
    // Compares the complete message, so source name, line, offending token and expectation are all
    // fixed by the table.
    EXPECT_EQ(error_of(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramParser, ErrorTest,
    testing::Values(
        Case{"float a, b;", "test.glsl:1: Syntax error at ',': expected ';'"},
        Case{"float x", "test.glsl:1: Syntax error at '': expected ';'"},
        Case{"\n\n/* c\n */ float x\n\nfloat y;", "test.glsl:6: Syntax error at 'float': expected ';'"},
        Case{";", "test.glsl:1: Syntax error at ';': expected a global declaration"},
        Case{"uint x;", "test.glsl:1: Syntax error at 'uint': expected a global declaration"},
        Case{"/*\n*/ #version 330\n", "test.glsl:2: Syntax error at '#': expected a global declaration"},
        Case{"void f() {", "test.glsl:1: Syntax error at '': expected a statement"},
        Case{"void f()", "test.glsl:1: Syntax error at '': expected '{' or ';'"},
        Case{"void f() x", "test.glsl:1: Syntax error at 'x': expected '{' or ';'"},
        Case{"void f(float) {}", "test.glsl:1: Syntax error at ')': expected an identifier"},
        Case{"void f(const float a) {}", "test.glsl:1: Syntax error at 'const': expected a type"},
        Case{"void f() { - -a; }", "test.glsl:1: Syntax error at '-': expected an expression"},
        Case{"void f() { !!b; }", "test.glsl:1: Syntax error at '!': expected an expression"},
        Case{"void f() { -++i; }", "test.glsl:1: Syntax error at '++': expected an expression"},
        Case{"void f() { .5; }", "test.glsl:1: Syntax error at '.': expected an expression"},
        Case{"void f() { ; }", "test.glsl:1: Syntax error at ';': expected an expression"},
        Case{"void f() { if (x) }", "test.glsl:1: Syntax error at '}': expected an expression"},
        Case{"void f() { a b; }", "test.glsl:1: Syntax error at 'b': expected an operator"},
        Case{"void f() { x = 2.0f; }", "test.glsl:1: Syntax error at 'f': expected an operator"},
        Case{"void f() { x = 0x1F; }", "test.glsl:1: Syntax error at 'x1F': expected an operator"},
        Case{"void f() { a, b; }", "test.glsl:1: Syntax error at ',': expected ';'"},
        Case{"void f() { for (const int i = 0; i < 3; ++i) {} }",
             "test.glsl:1: Syntax error at 'int': expected an operator"},
        Case{"void f() { (f)(1); }",
             "test.glsl:1: Syntax error before '(': function name must be an identifier"},
        Case{"void f() { a.b(1); }",
             "test.glsl:1: Syntax error before '(': function name must be an identifier"},
        Case{"void f() { f(1)(2); }",
             "test.glsl:1: Syntax error before '(': function name must be an identifier"},
        Case{"precision high float;", "test.glsl:1: Syntax error at 'high': expected a precision qualifier"},
        Case{"precision highp uint;", "test.glsl:1: Syntax error at 'uint': expected a builtin type"},
        Case{"layout() in vec3 p;", "test.glsl:1: Syntax error at ')': expected a layout qualifier name"},
        Case{"layout(a b) in vec3 p;", "test.glsl:1: Syntax error at 'b': expected ','"},
        Case{"layout(std140) uniform Params { vec4 c; };",
             "test.glsl:1: Syntax error at 'Params': expected a type"},
        Case{"uniform B { float a; } b[4];", "test.glsl:1: Syntax error at '4': expected ']'"},
        Case{"uniform 3 { };", "test.glsl:1: Syntax error at '3': expected an identifier"},
        Case{"struct S { float a; } s;", "test.glsl:1: Syntax error at 's': expected ';'"},
        Case{"void f() { passthrough[0]; }", "test.glsl:1: Syntax error at '[': expected ';'"},
        Case{"#pragma QOR stage(geometry)\nvoid main() { passthrough; }",
             "test.glsl:2: Syntax error at ';': expected '['"},
        Case{"#pragma QOR stage(vertex)\n#pragma QOR stage(vertex)\n",
             "test.glsl:2: Stage 'vertex' not allowed here"},
        Case{"#pragma QOR stage(fragment)\n\n#pragma QOR stage(vertex)\n",
             "test.glsl:3: Stage 'vertex' not allowed here"},
        Case{"void main() {\n#pragma QOR stage(vertex)\n}", "test.glsl:2: Changing stage not allowed here"},
        Case{"float x =\n//////vertex\n1.0;", "test.glsl:2: Changing stage not allowed here"},
        Case{"#pragma QOR stage(pixel)\n", "test.glsl:1: Syntax error at 'pixel': expected stage identifier"},
        Case{"////// Vertex\n", "test.glsl:1: Syntax error at 'Vertex': expected stage identifier"},
        Case{"#pragma QOR stage(vertex) x\n", "test.glsl:1: Syntax error at 'x': expected end of line"},
        Case{"#pragma QOR optimize(on)\n", "test.glsl:1: Unrecognized QOR pragma 'optimize'"},
        Case{"#version 330 core\n", "test.glsl:1: Syntax error at 'core': expected end of line"},
        Case{"#extension GL_ARB_foo : enable\n",
             "test.glsl:1: Unsupported preprocessor directive 'extension'"},
        Case{"\n#define X 1\n", "test.glsl:2: Unsupported preprocessor directive 'define'"},
        Case{"#ifdef X\n", "test.glsl:1: Unsupported preprocessor directive 'ifdef'"},
        Case{"#foo\n", "test.glsl:1: Syntax error at 'foo': expected a preprocessor directive"},
        Case{"#pragma QOR stage(vertex)\nimport common;\n",
             "test.glsl:2: Imports are only allowed in the shared section"}));

// Pins an exception to the usual message format: a version that is not a number ends the parse
// with an error that lacks the name and line in front.
TEST(ProgramParser, VersionConversionErrorHasNoPrefix)
{
    // Searching backwards from position 0 can match only at the very start, so npos means that the
    // message does not begin with the source name.
    EXPECT_EQ(error_of("#version x\n").rfind("test.glsl", 0), std::string::npos);
    // Needed as well, because the "no error" result would also pass the check above.
    EXPECT_NE(error_of("#version x\n"), "no error");
}

TEST(ProgramParser, ErrorNamesTheSource)
{
    ProgramParser parser;
    std::string text(11, '\n');
    try {
        parser.parse(text + "float;", "phong.glsl", 2);
        // Reached only if the parser accepts a declaration without a variable name.
        FAIL();
    } catch (const std::runtime_error &e) {
        // A result of 0 means that the message starts with this prefix. The rest is left open, and
        // the whole message is printed on failure.
        EXPECT_EQ(std::string(e.what()).rfind("phong.glsl:12: ", 0), 0u) << e.what();
    }
}

TEST(ProgramParser, StatementsCarrySourceAndLine)
{
    ProgramParser parser;
    Module *module = parser.parse(
        "float a;\n\nvoid main(float p)\n{\n  a = 1.0;\n  for (a = 0.0; ; ) break;\n}\n", "test.glsl", 3);

    auto &body = module->shared.content.body;
    // Fatal on a mismatch, since front and back below would otherwise be used on a list that may
    // be empty.
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body.front()->source, 3);
    EXPECT_EQ(body.front()->line, 1u);
    auto &function = dynamic_cast<FunctionDeclaration &>(*body.back());
    EXPECT_EQ(function.source, 3);
    EXPECT_EQ(function.line, 3u);
    // A function declared with a body is its own definition.
    EXPECT_EQ(function.definition, &function);

    // Parameters and a for loop's initial expression keep the defaults.
    EXPECT_EQ(function.parameters.front()->source, 0);
    EXPECT_EQ(function.parameters.front()->line, 1u);
    auto statement = function.body.body.begin();
    EXPECT_EQ((*statement)->line, 5u);
    // The increment comes first and moves from the assignment to the loop; one dereference then
    // gives the node pointer and the other the node.
    auto &loop = dynamic_cast<ProgramSyntax::Iteration &>(**++statement);
    EXPECT_EQ(loop.line, 6u);
    EXPECT_EQ(loop.source, 3);
    auto &init = dynamic_cast<Statement &>(*loop.init_statement);
    // Differs from the 3 of the loop around it, which shows that the index was not passed on to
    // the initial expression.
    EXPECT_EQ(init.source, 0);
    EXPECT_EQ(init.line, 1u);
}

// Each #version belongs to the section it stands in. The text has one in the shared section and
// one in the vertex stage, and opens the geometry stage with the slash marker to mix both ways of
// starting a section.
TEST(ProgramParser, StagesAndVersions)
{
    ProgramParser parser;
    Module *module = parser.parse("#version 150\nfloat s;\n"
                                  "#pragma QOR stage(vertex)\n#version 330\nvoid main() {}\n"
                                  "//////geometry\n"
                                  "#pragma QOR stage(fragment)\nvoid main() {}\n",
                                  "test.glsl", 1);

    EXPECT_EQ(module->shared.type, ProgramSyntax::SHARED);
    // The number is split at the hundreds: 150 becomes major 1 and minor 50, and 330 further down
    // becomes 3 and 30.
    EXPECT_EQ(module->shared.required_version.major, 1);
    EXPECT_EQ(module->shared.required_version.minor, 50);
    EXPECT_EQ(module->shared.previous, nullptr);

    // Fatal on a mismatch, because the iterator below steps through three stages without checking
    // for the end.
    ASSERT_EQ(module->stages.size(), 3u);
    auto stage = module->stages.begin();
    const ProgramSyntax::Stage &vertex = *stage++;
    const ProgramSyntax::Stage &geometry = *stage++;
    const ProgramSyntax::Stage &fragment = *stage;
    EXPECT_EQ(vertex.type, ProgramSyntax::VERTEX);
    // The first stage has no predecessor; the chain does not lead back to the shared section.
    EXPECT_EQ(vertex.previous, nullptr);
    EXPECT_EQ(vertex.required_version.major, 3);
    EXPECT_EQ(vertex.required_version.minor, 30);
    EXPECT_EQ(vertex.content.body.size(), 1u);
    EXPECT_EQ(geometry.type, ProgramSyntax::GEOMETRY);
    EXPECT_EQ(geometry.previous, &vertex);
    // A stage without its own #version stays at 0 and takes over neither the 150 of the shared
    // section nor the 330 of the stage before it.
    EXPECT_EQ(geometry.required_version.major, 0);
    // A section with nothing in it still becomes a stage, and the fragment stage links back to it.
    EXPECT_TRUE(geometry.content.body.empty());
    EXPECT_EQ(fragment.type, ProgramSyntax::FRAGMENT);
    EXPECT_EQ(fragment.previous, &geometry);
}

TEST(ProgramParser, LegacyMarkersKeepTheLineCount)
{
    EXPECT_EQ(error_of("//////vertex\n\nfloat x"), "test.glsl:3: Syntax error at '': expected ';'");
    // A marker anywhere rewrites the rest of its line; after a line comment it stays a comment.
    EXPECT_EQ(dump("float a; // ////// fragment\nfloat b;"), "float a; float b;");
    // Unlike a line comment, a closed block comment in front does not hide the marker, so b ends
    // up in the fragment section.
    EXPECT_EQ(dump("float a; /* c */ //////fragment\nfloat b;"), "float a; [fragment] float b;");
    // Twelve slashes are two markers in a row. The '#' in the message does not occur in the text;
    // it comes from the rewritten second marker, found where the stage name should be.
    EXPECT_EQ(error_of("////////////vertex\n"),
              "test.glsl:1: Syntax error at '#': expected an identifier");
}

// Constructor calls look like function calls, so the parser has to tell them apart by name: S was
// declared as a struct, vec3 is built in, and foo is neither.
TEST(ProgramParser, FunctionCallsKnowConstructors)
{
    ProgramParser parser;
    Module *module = parser.parse("struct S { float a; }; void f() { x = S(1.0); x = vec3(1.0); x = foo(1.0); }",
                                  "test.glsl", 1);
    // The struct declaration is the first statement, so the function is at the back.
    auto &function = dynamic_cast<FunctionDeclaration &>(*module->shared.content.body.back());
    std::vector<bool> constructors;
    for (const auto &statement : function.body.body) {
        auto &expression = dynamic_cast<ProgramSyntax::ExpressionStatement &>(*statement);
        auto &assignment = dynamic_cast<ProgramSyntax::Assignment &>(*expression.expression);
        // Each statement is an assignment to x, with the call on its right side.
        constructors.push_back(dynamic_cast<ProgramSyntax::FunctionCall &>(*assignment.right).constructor);
    }
    // The parentheses around the vector keep the commas in its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(constructors, (std::vector<bool>{true, true, false}));
}

// One parser is used for three texts on purpose: look-ahead, line, stages and struct names of a
// failed parse must not show in the next one.
TEST(ProgramParser, ParsesAgainFromAFreshState)
{
    ProgramParser parser;
    // The first parse ends with look-ahead pending and a struct declared.
    EXPECT_THROW(parser.parse("struct S { float a; }; S s; float x y", "a.glsl", 1), std::runtime_error);

    Module *module = parser.parse("float z;\n#pragma QOR stage(vertex)\n", "b.glsl", 2);
    EXPECT_EQ(TreeDump::of(*module), "float z; [vertex]");
    // The index of the second call counts, not the 1 given to the parse that failed.
    EXPECT_EQ(module->shared.content.body.front()->source, 2);

    // Struct names are known only in the text that declares them.
    EXPECT_THROW(parser.parse("S s;", "c.glsl", 3), std::runtime_error);
}

TEST(ProgramParser, ReadsAStreamInPieces)
{
    std::string text = "uniform float t;\n#pragma QOR stage(vertex)\nvoid main() { t = 1.0; }\n";
    // Trailing white space makes the stream much longer without changing the expected dump, so it
    // takes many short reads to reach the end.
    text += std::string(5000, ' ');
    IO::TestStream stream(text);
    // Far smaller than the text, so that words and directives are split between reads and have to
    // be joined again before scanning.
    stream.max_read = 7;
    ProgramParser parser;
    EXPECT_EQ(TreeDump::of(*parser.parse(stream, "test.glsl", 1)),
              "uniform float t; [vertex] void main() {(set= t 1.0);}");
}

// A loop that waited only for the end of the stream would hang here, so a read without data has to
// end the reading as well.
TEST(ProgramParser, StopsOnAStreamThatDeliversNothing)
{
    IO::TestStream stream("float x;");
    stream.max_read = 0;
    ProgramParser parser;
    // Nothing was delivered, so the result is the empty module that an empty text gives, not an
    // error.
    EXPECT_EQ(TreeDump::of(*parser.parse(stream, "test.glsl", 1)), "");
    // Confirms that the stream did not report its end, so the parser stopped for lack of data.
    EXPECT_FALSE(stream.eof());
}

std::string repeat(const std::string &text, unsigned count)
{
    std::string result;
    for (unsigned i = 0; i < count; ++i)
        result += text;
    return result;
}

// Stays below max_depth: 200 repetitions leave 56 of the 256 levels for the function, the
// assignment and whatever else surrounds the repeated part.
TEST(ProgramParser, AcceptsModerateNesting)
{
    EXPECT_NO_THROW(dump_body("x = " + repeat("(", 200) + "a" + repeat(")", 200) + ";"));
    // Each further "+ a" puts the tree so far under a new node, so this one grows in height to the
    // left, not in brackets.
    EXPECT_NO_THROW(dump_body("x = a" + repeat(" + a", 200) + ";"));
    EXPECT_NO_THROW(dump_body(repeat("if (x) ", 200) + "y;"));
}

// Both ways of getting too deep have to end in the same error: nested source, such as brackets,
// calls and if statements, and flat chains, such as "+ a", ".b" or "[0]", whose tree still gains a
// level with each link.
TEST(ProgramParser, RejectsDeepNesting)
{
    // Hundreds of times the limit, so a path that escaped the counting would have to recurse about
    // this deep.
    const unsigned n = 100000;
    const std::vector<std::string> bodies = {
        "x = " + repeat("(", n) + "a" + repeat(")", n) + ";",
        "x = a" + repeat(" + a", n) + ";",
        "x = a" + repeat(".b", n) + ";",
        "x = a" + repeat("[0]", n) + ";",
        "x = a" + repeat("++", n) + ";",
        repeat("a = ", n) + "b;",
        repeat("c ? a : ", n) + "b;",
        repeat("f(", n) + repeat(")", n) + ";",
        repeat("-(", n) + "a" + repeat(")", n) + ";",
        repeat("if (x) ", n) + "y;",
        repeat("for (;;) ", n) + "y;",
        repeat("if (x) {} else ", n) + "y;",
    };
    for (const std::string &body : bodies) {
        std::string error = error_of("void f() {" + body + "}");
        // Looks for the message inside the error instead of comparing all of it. The output on
        // failure shows only the first 40 characters, as the bodies run to hundreds of thousands.
        EXPECT_NE(error.find("test.glsl:1: Nesting deeper than 256 levels"), std::string::npos)
            << body.substr(0, 40) << ": " << error;
    }
}

// Reads each file of the seed directory into a string. The order of directory entries is
// unspecified, so no test may depend on it, and a directory that cannot be opened throws.
std::vector<std::string> fuzz_seeds()
{
    std::vector<std::string> seeds;
    for (const auto &entry :
         std::filesystem::directory_iterator(QOR_SOURCE_DIR "/gl/shaderlang/fuzz/programparser")) {
        std::ifstream file(entry.path());
        std::ostringstream text;
        // Copies the file in one step, with its white space and line ends kept as the stream
        // delivers them.
        text << file.rdbuf();
        seeds.push_back(text.str());
    }
    return seeds;
}

TEST(ProgramParser, ParsesRealModules)
{
    std::vector<std::string> seeds = fuzz_seeds();
    // With no seeds the loop below would pass without having parsed anything.
    ASSERT_FALSE(seeds.empty());
    for (const std::string &seed : seeds) {
        ProgramParser parser;
        // Names the failing module by its first 60 characters, since fuzz_seeds does not keep the
        // file names.
        EXPECT_NO_THROW(parser.parse(seed, "seed.glsl", 1)) << seed.substr(0, 60);
    }
}

TEST(ProgramParser, SurvivesTruncatedAndMutatedModules)
{
    for (const std::string &seed : fuzz_seeds()) {
        // Shared by all damaged forms of one seed, so each parse also starts from whatever the
        // failed one before it left behind.
        ProgramParser parser;
        for (std::size_t size = 0; size < seed.size(); ++size) {
            std::string damaged = seed.substr(0, size);
            // Two kinds of damage take turns. For "abcdef", size 2 gives the cut text "ab", while
            // size 3 gives "abcef", with only the 'd' taken out. As size stays below the length,
            // size + 1 is at most the length, where substr returns an empty string instead of
            // throwing.
            if (size % 3 == 0)
                damaged += seed.substr(size + 1);
            // Parsing and being refused are both fine here, as some damaged texts are still valid
            // modules. An exception of another type is not caught and fails the test.
            try {
                parser.parse(damaged, "seed.glsl", 1);
            } catch (const std::runtime_error &) {
            }
        }
    }
}

} // namespace
} // namespace Qor::GL
