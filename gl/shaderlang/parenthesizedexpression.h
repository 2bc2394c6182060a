/*
 * Defines the syntax tree node for an expression in parentheses, which owns the inner expression
 * and hands itself to visitors.
 */
#ifndef QOR_GL_SHADERLANG_PARENTHESIZEDEXPRESSION_H_
#define QOR_GL_SHADERLANG_PARENTHESIZEDEXPRESSION_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"

namespace Qor::GL::ProgramSyntax {

class ParenthesizedExpression : public Expression {
public:
    ParenthesizedExpression() = default;
    // Clones the inner expression, so that a pass changing the copy leaves the original tree
    // alone.
    ParenthesizedExpression(const ParenthesizedExpression &other)
        : Expression(other)
        , expression(other.expression.clone())
    {}

    ParenthesizedExpression *clone() const override { return new ParenthesizedExpression(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodePtr<Expression> expression;
};

} // namespace Qor::GL::ProgramSyntax

#endif
