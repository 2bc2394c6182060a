#ifndef QOR_GL_SHADERLANG_EXPRESSIONEVALUATOR_H_
#define QOR_GL_SHADERLANG_EXPRESSIONEVALUATOR_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/programcompiler.h"

#include <map>

namespace Qor::GL {

// Computes the value of a condition made of literals, known variables, comparisons and logical
// operators. Every value is a float: true is 1.0, false 0.0, and anything not 0.0 counts as true.
class ProgramCompiler::ExpressionEvaluator : public ProgramSyntax::NodeVisitor {
public:
    using ValueMap = std::map<ProgramSyntax::VariableDeclaration *, ProgramSyntax::Expression *>;

    // Variables are known through their initializers.
    ExpressionEvaluator() = default;
    // Only the variables in the map are known, each by the expression mapped to it.
    explicit ExpressionEvaluator(ValueMap &values);

    using NodeVisitor::visit;

    void visit(ProgramSyntax::Literal &literal) override;
    void visit(ProgramSyntax::ParenthesizedExpression &parens) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::UnaryExpression &unary) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;

    ValueMap *variable_values = nullptr;
    float result = 0.0F;
    bool result_valid = false;
};

} // namespace Qor::GL

#endif
