/*
 * Checks which nodes TraversingVisitor reaches and in what order, on parsed and on hand-built
 * trees, and how a plain NodeVisitor treats assignments. Small visitors log or count what they are
 * given, and the tests compare the whole result, so a missing, extra or misplaced visit fails.
 */
#include "gl/shaderlang/traversingvisitor.h"

#include "gl/shaderlang/programparser.h"
#include "gl/shaderlang/treedump.h"

#include <gtest/gtest.h>

namespace Qor::GL::ProgramSyntax {
namespace {

// Logs the leaves and declarations it passes, in order.
class Recorder : public TraversingVisitor {
public:
    using TraversingVisitor::visit;

    void visit(Literal &literal) override { log += literal.token + " "; }
    void visit(VariableReference &reference) override { log += reference.name + " "; }
    void visit(Layout &) override { log += "layout "; }
    void visit(VariableDeclaration &variable) override
    {
        // The name is logged before the descent, so a declaration precedes its own children, as in
        // "decl:k k0". Without the call to the base visit the initializer would not be logged.
        log += "decl:" + variable.name + " ";
        TraversingVisitor::visit(variable);
    }
    void visit(Jump &jump) override { log += jump.keyword + " "; }

    std::string log;
};

TEST(TraversingVisitor, WalksChildrenInOrder)
{
    ProgramParser parser;
    Module *module = parser.parse(
        "struct S { float m; };\n"
        "uniform B { float u; } b;\n"
        "layout(std140) uniform;\n"
        "float f(float p, float q) {\n"
        "  if (c1) { x1 = a1[i1] + g(b1, 1); } else { discard; }\n"
        "  for (int k = k0; k < n; k++) r = -s.t;\n"
        "  for (j = 0; ; ) break;\n"
        "  while (w) return (z ? y1 : y2);\n"
        "  passthrough;\n"
        "  return;\n"
        "}\n"
        "#pragma QOR stage(geometry)\n"
        "void main() { passthrough[v]; }\n",
        "test.glsl", 1);

    Recorder recorder;
    module->shared.content.visit(recorder);
    module->stages.front().content.visit(recorder);
    // The call g(b1, 1) logs only its arguments and -s.t only s. The bare passthrough and the last
    // return have no child, so they leave nothing between "y2" and "v".
    EXPECT_EQ(recorder.log, "decl:m decl:u layout decl:p decl:q "
                            "c1 x1 a1 i1 b1 1 discard "
                            "decl:k k0 k n k r s "
                            "j 0 break "
                            "w z y1 y2 "
                            "v ");
}

TEST(TraversingVisitor, VisitsLayoutThenInitializerThenSize)
{
    VariableDeclaration variable;
    variable.layout = new Layout;
    NodePtr<VariableReference> init(new VariableReference);
    init->name = "init";
    variable.init_expression = init;
    NodePtr<VariableReference> size(new VariableReference);
    size->name = "size";
    variable.array_size = size;

    Recorder recorder;
    variable.visit(recorder);
    // The variable has no name, hence the space right after "decl:".
    EXPECT_EQ(recorder.log, "decl: layout init size ");
}

TEST(TraversingVisitor, AssignmentsReachTheBinaryVisit)
{
    struct Operators : TraversingVisitor {
        using TraversingVisitor::visit;
        void visit(BinaryExpression &binary) override
        {
            log += binary.oper + " ";
            TraversingVisitor::visit(binary);
        }
        std::string log;
    } operators;

    ProgramParser parser;
    Module *module = parser.parse("void f() { a = b += c * d[0]; }", "test.glsl", 1);
    module->shared.content.visit(operators);
    // The tree is a = (b += (c * (d[0]))), logged from the outside in. A subscript is a binary
    // expression too, with the operator "[".
    EXPECT_EQ(operators.log, "= += * [ ");
}

TEST(NodeVisitor, TreatsAnAssignmentAsABinaryExpressionByDefault)
{
    struct Counter : NodeVisitor {
        using NodeVisitor::visit;
        void visit(BinaryExpression &) override { ++binaries; }
        int binaries = 0;
    } counter;

    Assignment assignment;
    assignment.visit(counter);
    BinaryExpression binary;
    binary.visit(counter);
    Literal literal;
    literal.visit(counter);
    // The assignment and the binary expression count once each, the literal not at all.
    EXPECT_EQ(counter.binaries, 2);
}

} // namespace
} // namespace Qor::GL::ProgramSyntax
