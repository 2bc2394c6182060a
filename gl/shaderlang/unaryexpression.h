/*
 * A syntax node for an operator with a single operand, which clones the operand when it is copied
 * and hands itself to a visitor by its own type.
 */
#ifndef QOR_GL_SHADERLANG_UNARYEXPRESSION_H_
#define QOR_GL_SHADERLANG_UNARYEXPRESSION_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class UnaryExpression : public Expression {
public:
    UnaryExpression() = default;
    // The operand is cloned, so the copied node holds an operand node of its own.
    UnaryExpression(const UnaryExpression &other)
        : Expression(other)
        , oper(other.oper)
        , expression(other.expression.clone())
        , prefix(other.prefix)
    {}

    UnaryExpression *clone() const override { return new UnaryExpression(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::string oper;
    NodePtr<Expression> expression;
    // False only for postfix "++" and "--".
    bool prefix = true;
};

} // namespace Qor::GL::ProgramSyntax

#endif
