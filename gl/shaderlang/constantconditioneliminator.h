#ifndef QOR_GL_SHADERLANG_CONSTANTCONDITIONELIMINATOR_H_
#define QOR_GL_SHADERLANG_CONSTANTCONDITIONELIMINATOR_H_

#include "gl/shaderlang/blockmodifier.h"
#include "gl/shaderlang/expressionevaluator.h"

namespace Qor::GL {

// Replaces a conditional whose condition has a known value by the branch that it takes and
// removes a loop whose condition is false on entry. Known are constants and the locals of
// functions until something may change them.
class ProgramCompiler::ConstantConditionEliminator : public ProgramCompiler::BlockModifier {
public:
    using BlockModifier::visit;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::UnaryExpression &unary) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::Conditional &conditional) override;
    void visit(ProgramSyntax::Iteration &iteration) override;

private:
    // The value of the expression, when it has one.
    bool evaluate(ProgramSyntax::Expression &expression, bool &value);
    // The variable that an assignable expression (a[i].x) writes to.
    void forget_target(ProgramSyntax::Expression &expression);
    void traverse_loop(ProgramSyntax::Iteration &iteration);

    unsigned scope_level = 0;
    bool in_loop_scan = false;
    ExpressionEvaluator::ValueMap variable_values;
};

} // namespace Qor::GL

#endif
