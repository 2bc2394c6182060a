#ifndef QOR_GL_SHADERLANG_EXPRESSIONEVALUATOR_H_
#define QOR_GL_SHADERLANG_EXPRESSIONEVALUATOR_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/programcompiler.h"

#include <map>
#include <string>

namespace Qor::GL {

// Computes the value of a condition made of literals, known variables, comparisons and logical
// operators. Values keep the type of their literals, and operators take the operand types that
// GLSL allows them: an expression that GLSL would reject has no value.
class ProgramCompiler::ExpressionEvaluator : public ProgramSyntax::NodeVisitor {
public:
    using ValueMap = std::map<ProgramSyntax::VariableDeclaration *, ProgramSyntax::Expression *>;

    enum ValueType { BOOL, INT, FLOAT };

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
    // Holds every int and float exactly; true is 1, false 0.
    double result = 0.0;
    ValueType result_type = FLOAT;
    bool result_valid = false;

private:
    void compare(const std::string &oper, ValueType left_type, double left);
};

} // namespace Qor::GL

#endif
