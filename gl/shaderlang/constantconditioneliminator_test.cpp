/*
 * Tests how shader expressions are evaluated and how conditionals and loops with a known condition
 * are folded away. The evaluator tests build a small shared section, resolve its names and let an
 * ExpressionEvaluator visit the last initializer. The folding test takes fragment source through
 * parsing, generation and the eliminator to printed text, which must match the expected text and
 * also validate as GLSL. The last test reads initializers with a UniformEvaluator straight after
 * parsing, without resolving any names.
 */
#include "gl/shaderlang/constantconditioneliminator.h"

#include "gl/shaderlang/expressionevaluator.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/literal.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/uniformevaluator.h"
#include "gl/shaderlang/variabledeclaration.h"
#include "gl/shaderlang/variablereference.h"
#include "strings/lexical_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

namespace Qor::GL {
namespace {

using namespace ProgramSyntax;

// Stands for a value that no literal can spell.
class NotANumber : public Expression {
public:
    NotANumber *clone() const override { return new NotANumber(*this); }
    void visit(NodeVisitor &visitor) override
    {
        // Works only under an ExpressionEvaluator: the cast to a reference throws std::bad_cast
        // for another visitor.
        auto &evaluator = dynamic_cast<ProgramCompiler::ExpressionEvaluator &>(visitor);
        // Fills the same three fields as the visit of a literal. The value counts as known, so a
        // comparison with it gives a result instead of staying undecided.
        evaluator.result = std::numeric_limits<float>::quiet_NaN();
        evaluator.result_type = ProgramCompiler::ExpressionEvaluator::FLOAT;
        evaluator.result_valid = true;
    }
};

// The helpers depend on the tested expression being the initializer of the last declaration, since
// last_initializer() looks nowhere else.
class ExpressionEvaluatorTest : public PassTest {
protected:
    // The value of the initializer of the last declaration of the shared section, read through
    // the initializers of the others; nan reads as NaN.
    std::optional<double> evaluate(const std::string &expression)
    {
        // The prefix offers a name for each kind of operand: known numbers, a known bool, a
        // uniform without an initializer and a function without a body. The type bool of value
        // plays no part, because only its initializer is visited, so 2.5 can stand there too.
        Stage &shared = stage_with("const float one = 1.0;\n"
                                   "const bool yes = true;\n"
                                   "const float nan = 0.0;\n"
                                   "uniform bool unknown;\n"
                                   "bool f();\n"
                                   "bool value = " +
                                   expression + ";\n");
        // Without a map the evaluator follows a reference to the initializer of its declaration,
        // so one reads as 1.0 and unknown has no value.
        ProgramCompiler::ExpressionEvaluator evaluator;
        last_initializer(shared).visit(evaluator);
        type = evaluator.result_type;
        // After a failed evaluation result can hold a leftover: for -one it is still 1.0 while
        // result_valid is false. The empty optional keeps that number out of the comparison.
        return evaluator.result_valid ? std::optional<double>(evaluator.result) : std::nullopt;
    }

    Stage &stage_with(const std::string &text)
    {
        Stage &shared = parse(text).shared;
        // The evaluator reaches a variable through the declaration pointer of the reference and
        // gives no value when that is null, so names must be resolved before anything is
        // evaluated.
        ProgramCompiler::FunctionResolver().apply(shared);
        ProgramCompiler::VariableResolver().apply(shared);
        for (auto &statement : shared.content.body) {
            auto *variable = dynamic_cast<VariableDeclaration *>(statement.get());
            // Swapped in after the resolvers have run, because a NotANumber accepts no visitor but
            // the evaluator.
            if (variable && variable->name == "nan")
                variable->init_expression = new NotANumber;
        }
        return shared;
    }

    static Expression &last_initializer(Stage &shared)
    {
        // Needs a last statement that is a variable declaration, or the cast throws, and one that
        // has an initializer.
        return *dynamic_cast<VariableDeclaration &>(*shared.content.body.back()).init_expression;
    }

    // Type left by the latest evaluate() call, for tests that check it beside the value.
    ProgramCompiler::ExpressionEvaluator::ValueType type =
        ProgramCompiler::ExpressionEvaluator::FLOAT;
};

TEST_F(ExpressionEvaluatorTest, Values)
{
    struct Case {
        const char *expression;
        std::optional<double> value;
    };
    // 16777217 is 2^24 + 1, the first positive whole number that a float cannot hold; it rounds to
    // 16777216. As ints the two differ, while 16777217 == 16777216.0 makes floats of both sides
    // and is true. 010 is octal for 8, and 4294967295 has all 32 bits set, which reads as -1 and
    // so is below 0. NaN fails every comparison except !=.
    const Case cases[] = {
        {"true", 1.0},
        {"false", 0.0},
        {"2.5", 2.5},
        {"(one)", 1.0},
        {"!yes", 0.0},
        {"!false", 1.0},
        {"one < 2.0", 1.0F},
        {"one <= 1.0", 1.0F},
        {"one > 1.0", 0.0F},
        {"one >= 2.0", 0.0F},
        {"one == 1.0", 1.0F},
        {"one != 1.0", 0.0F},
        {"nan < 1.0", 0.0F},
        {"nan >= 1.0", 0.0F},
        {"nan == nan", 0.0F},
        {"nan != nan", 1.0F},
        {"one > 0.0 && false", 0.0},
        {"false || yes", 1.0},
        // Ints compare as ints, as floats only where they meet a float.
        {"16777217 == 16777216", 0.0},
        {"16777217 > 16777216", 1.0},
        {"16777217 == 16777216.0", 1.0},
        {"1 == 1.0", 1.0},
        {"010 == 8", 1.0},
        {"4294967295 < 0", 1.0},
        {"true == true", 1.0},
        {"true != false", 1.0},
        // Operands that GLSL rejects give no value.
        {"true == 1", std::nullopt},
        {"1 < true", std::nullopt},
        {"true < false", std::nullopt},
        {"1 && true", std::nullopt},
        {"nan && true", std::nullopt},
        {"!1", std::nullopt},
        {"!nan", std::nullopt},
        // Both sides are evaluated: an unknown one leaves the result unknown.
        {"false && unknown", std::nullopt},
        {"unknown || true", std::nullopt},
        {"false && f()", std::nullopt},
        {"-one", std::nullopt},
        {"one + 1.0", std::nullopt},
    };
    for (const Case &c : cases) {
        std::optional<double> value = evaluate(c.expression);
        // Comparing the optionals checks both facts at once: whether there is a value and whether
        // it is exactly the expected one.
        EXPECT_EQ(value, c.value) << c.expression;
    }
    // A malformed number throws out of evaluate() instead of giving no value. 1.2.3 goes to the
    // float conversion because of its dots, 08 has a digit that octal lacks, and 4294967296 is
    // 2^32, one more than 32 bits can hold.
    for (const char *malformed : {"1.2.3 == one", "08 == 8", "4294967296 == 0"})
        EXPECT_THROW(evaluate(malformed), lexical_error) << malformed;
}

TEST_F(ExpressionEvaluatorTest, ValueTypes)
{
    using EE = ProgramCompiler::ExpressionEvaluator;
    // A dot or an exponent makes a literal a float, so 2e1 is one even without a dot. A comparison
    // gives a bool whatever it compares.
    const std::pair<const char *, EE::ValueType> cases[] = {
        {"false", EE::BOOL}, {"2", EE::INT},      {"2.0", EE::FLOAT},
        {"2e1", EE::FLOAT},  {"2 < 3", EE::BOOL}, {"one", EE::FLOAT}};
    for (const auto &[expression, expected] : cases) {
        evaluate(expression);
        EXPECT_EQ(type, expected) << expression;
    }
}

TEST_F(ExpressionEvaluatorTest, MapDecidesWhichVariablesAreKnown)
{
    // Both variables have initializers, so an evaluator without a map would find 1.0 < 2.0 true.
    // Each step below passes a map that has to win over them.
    Stage &shared = stage_with("const float a = 1.0;\n"
                               "const float b = 2.0;\n"
                               "bool value = a < b;\n");
    // Position 0 is a and 1 is b. The map is keyed by these pointers, the same ones that the
    // resolved references hold.
    auto declaration = [&shared](int index) {
        return dynamic_cast<VariableDeclaration *>(
            std::next(shared.content.body.begin(), index)->get());
    };
    ProgramCompiler::ExpressionEvaluator::ValueMap values;
    values[declaration(0)] = declaration(0)->init_expression.get();
    // b is missing from the map and so is unknown, although its declaration says 2.0.
    ProgramCompiler::ExpressionEvaluator without_b(values);
    last_initializer(shared).visit(without_b);
    EXPECT_FALSE(without_b.result_valid);

    // The map takes the address of this literal, so it has to outlive the evaluation.
    Literal three;
    three.token = "3.0";
    values[declaration(0)] = &three;
    values[declaration(1)] = declaration(1)->init_expression.get();
    ProgramCompiler::ExpressionEvaluator replaced(values);
    last_initializer(shared).visit(replaced);
    EXPECT_TRUE(replaced.result_valid);
    // a reads as 3.0 from the map and b as 2.0, so a < b is false; with the initializer 1.0 it
    // would be true.
    EXPECT_EQ(replaced.result, 0.0);

    // A null entry counts like a missing one: the variable is there but its value is not known.
    values[declaration(1)] = nullptr;
    ProgramCompiler::ExpressionEvaluator declared_only(values);
    last_initializer(shared).visit(declared_only);
    EXPECT_FALSE(declared_only.result_valid);
}

// Gives the cases a uniform level, whose value the pass cannot know, and an output color, whose
// assignments show which branches survive.
class ConstantConditionTest : public PassTest {
protected:
    // The fragment stage after generation and constant folding.
    std::string fold(const std::string &fragment)
    {
        Module &module = parse("#pragma QOR stage(fragment)\n"
                               "uniform float level;\n"
                               "out vec4 color;\n" +
                               fragment);
        generate(module);
        Stage &target = stage(FRAGMENT);
        ProgramCompiler::ConstantConditionEliminator().apply(target);
        std::string text = print(target);
        // Matching the expected text is not enough: the folded stage must still be valid GLSL,
        // which an empty message stands for.
        EXPECT_EQ(validate(text, FRAGMENT), "");
        std::string result = statements(target);
        // Skips everything up to the color declaration and the 16 characters of that line, newline
        // included, so that a case spells only what its own source becomes.
        return result.substr(result.find("out vec4 color;\n") + 16);
    }
};

TEST_F(ConstantConditionTest, Folding)
{
    // source goes behind the fixed prefix of fold(), and folded is what follows that prefix in the
    // output.
    struct Case {
        const char *name;
        std::string source;
        std::string folded;
    };
    // The expected texts carry the printer's layout, such as k>0.5 without spaces. In the float
    // cases f holds 16777216, and the int literal is rounded too when it meets f, so both
    // comparisons are true. A variable changed in a loop body is already unknown at the first test
    // in it, because a later round sees the changed value. The branch declaring t keeps its block,
    // since unwrapping it would put two variables t into one scope.
    const Case cases[] = {
        {"global const switch takes the else branch",
         "const bool fancy = false;\n"
         "void main() { if (fancy) color = vec4(1.0); else { color = vec4(0.5); color.a = 1.0; } "
         "}\n",
         "const bool fancy = false;\n"
         "void main()\n{\n  color = vec4(0.5);\n  color.a = 1.0;\n}\n"},
        {"non-const global stays",
         "bool fancy = false;\n"
         "void main() { if (fancy) color = vec4(1.0); }\n",
         "bool fancy = false;\n"
         "void main()\n{\n  if(fancy)\n    color = vec4(1.0);\n}\n"},
        {"false condition without else disappears, nested ones fold in the taken branch",
         "void main() { bool on = true; if (!on) color = vec4(1.0);\n"
         "  if (on) { if (on == false) color = vec4(0.0); else color = vec4(2.0); } }\n",
         "void main()\n{\n  bool on = true;\n  color = vec4(2.0);\n}\n"},
        {"assigned local is no longer known",
         "void main() { float k = 1.0; k = level; if (k > 0.5) color = vec4(1.0); }\n",
         "void main()\n{\n  float k = 1.0;\n  k = level;\n  if(k>0.5)\n    color = "
         "vec4(1.0);\n}\n"},
        {"local without initializer is unknown",
         "void main() { bool b; if (b) color = vec4(1.0); }\n",
         "void main()\n{\n  bool b;\n  if(b)\n    color = vec4(1.0);\n}\n"},
        {"call on one side of && leaves the condition",
         "const bool off = false;\n"
         "bool check() { return level > 0.0; }\n"
         "void main() { if (off && check()) color = vec4(1.0); }\n",
         "const bool off = false;\n"
         "bool check()\n{\n  return level>0.0;\n}\n"
         "void main()\n{\n  if(off&&check())\n    color = vec4(1.0);\n}\n"},
        {"ints too large for a float compare exactly",
         "const int big = 16777217;\n"
         "void main() { if (big == 16777216) color = vec4(1.0); else color = vec4(0.0); }\n",
         "const int big = 16777217;\n"
         "void main()\n{\n  color = vec4(0.0);\n}\n"},
        {"an int stored in a float compares as a float",
         "const float f = 16777217;\n"
         "void main() { if (f == 16777216) color = vec4(1.0); else color = vec4(0.0); }\n",
         "const float f = 16777217;\n"
         "void main()\n{\n  color = vec4(1.0);\n}\n"},
        {"an int stored in a float meets an int literal as a float",
         "const float f = 16777217;\n"
         "void main() { if (f == 16777217) color = vec4(1.0); else color = vec4(0.0); }\n",
         "const float f = 16777217;\n"
         "void main()\n{\n  color = vec4(1.0);\n}\n"},
        {"loop false on entry disappears",
         "void main() { for (int i = 0; i < 0; ++i) color = vec4(1.0); color = vec4(0.0); }\n",
         "void main()\n{\n  color = vec4(0.0);\n}\n"},
        {"loop false on entry leaves its init statement",
         "void main() { float x; for (x = level; false; ) color = vec4(1.0); color = vec4(x); }\n",
         "void main()\n{\n  float x;\n  x = level;\n  color = vec4(x);\n}\n"},
        {"loop changes keep the tests inside and after it",
         "void main() { float t = 0.0; for (int i = 0; i < 4; ++i) { if (t == 0.0) color = "
         "vec4(1.0);"
         " t = level; }\n  if (t == 0.0) color = vec4(2.0); }\n",
         "void main()\n{\n  float t = 0.0;\n  for(int i = 0; i<4; ++i)\n  {\n"
         "    if(t==0.0)\n      color = vec4(1.0);\n    t = level;\n  }\n"
         "  if(t==0.0)\n    color = vec4(2.0);\n}\n"},
        {"loop counter changed in the body is not known inside it",
         "void main() { for (int i = 0; i < 4;) { if (i == 0) color = vec4(1.0); i += 2; } }\n",
         "void main()\n{\n  for(int i = 0; i<4;)\n  {\n    if(i==0)\n      color = vec4(1.0);\n"
         "    i += 2;\n  }\n}\n"},
        {"branch declaring a variable is not folded",
         "void main() { if (true) { float t = level; color = vec4(t); } float t = 2.0; }\n",
         "void main()\n{\n  if(true)\n  {\n    float t = level;\n    color = vec4(t);\n  }\n"
         "  float t = 2.0;\n}\n"},
        {"taken branch changes what later tests see",
         "void main() { float x = 1.0; if (true) x = level; if (x == 1.0) color = vec4(1.0); }\n",
         "void main()\n{\n  float x = 1.0;\n  x = level;\n  if(x==1.0)\n    color = "
         "vec4(1.0);\n}\n"},
        {"out and inout arguments are forgotten",
         "void set(out float v, inout float w) { v = level; w = level; }\n"
         "void main() { float a = 1.0; float b = 1.0; set(a, b);\n"
         "  if (a == 1.0) color = vec4(1.0); if (b == 1.0) color = vec4(2.0); }\n",
         "void set(out float v, inout float w)\n{\n  v = level;\n  w = level;\n}\n"
         "void main()\n{\n  float a = 1.0;\n  float b = 1.0;\n  set(a, b);\n"
         "  if(a==1.0)\n    color = vec4(1.0);\n  if(b==1.0)\n    color = vec4(2.0);\n}\n"},
        {"changes inside an assigned value are forgotten",
         "void main() { float a = 1.0; float b = 1.0; float c; c = (a = level) + b++;\n"
         "  if (a == 1.0) color = vec4(1.0); if (b == 1.0) color = vec4(2.0); }\n",
         "void main()\n{\n  float a = 1.0;\n  float b = 1.0;\n  float c;\n  c = (a = level)+b++;\n"
         "  if(a==1.0)\n    color = vec4(1.0);\n  if(b==1.0)\n    color = vec4(2.0);\n}\n"},
    };
    // Each call of fold() uses a new eliminator, so no known value carries over from the case
    // before.
    for (const Case &c : cases)
        EXPECT_EQ(fold(c.source), c.folded) << c.name;
}

TEST(UniformEvaluatorTest, LiteralsAndVectors)
{
    ProgramParser parser;
    // The last call has 17 arguments, one more than the 16 values that the evaluator is expected
    // to keep.
    Module *module = parser.parse("vec3 a = vec3(1, 2.5, 0);\n"
                                  "ivec2 b = ivec2(3, 4);\n"
                                  "bool c = true;\n"
                                  "float d = 0.25;\n"
                                  "float e = f(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0,"
                                  " 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 17.0);\n",
                                  "test.glsl", 1);
    // One evaluator for each declaration, so that the values of one do not mix with those of the
    // next.
    std::vector<ProgramCompiler::UniformEvaluator> results;
    for (auto &statement : module->shared.content.body) {
        results.emplace_back();
        dynamic_cast<VariableDeclaration &>(*statement).init_expression->visit(results.back());
    }
    using UE = ProgramCompiler::UniformEvaluator;
    // Stops the test when the count is wrong, since the checks below index five results.
    ASSERT_EQ(results.size(), 5U);
    // The constructor decides the type: the ints 1 and 0 inside vec3 come out as floats.
    EXPECT_EQ(results[0].value_type, UE::GL_FLOAT_TYPE);
    EXPECT_EQ(results[0].value_size, 3U);
    ASSERT_EQ(results[0].value_count, 3U);
    EXPECT_EQ(results[0].values[0].f, 1.0F);
    EXPECT_EQ(results[0].values[1].f, 2.5F);
    EXPECT_EQ(results[0].values[2].f, 0.0F);
    EXPECT_EQ(results[1].value_type, UE::GL_INT_TYPE);
    EXPECT_EQ(results[1].value_size, 2U);
    EXPECT_EQ(results[1].values[1].i, 4);
    // A bool is reported as a single int, with true as 1.
    EXPECT_EQ(results[2].value_type, UE::GL_INT_TYPE);
    EXPECT_EQ(results[2].value_size, 1U);
    EXPECT_EQ(results[2].values[0].i, 1);
    EXPECT_EQ(results[3].value_type, UE::GL_FLOAT_TYPE);
    EXPECT_EQ(results[3].values[0].f, 0.25F);
    // The seventeenth argument is dropped, and index 15 holds the sixteenth, 16.0.
    EXPECT_EQ(results[4].value_count, 16U);
    EXPECT_EQ(results[4].values[15].f, 16.0F);
}

} // namespace
} // namespace Qor::GL
