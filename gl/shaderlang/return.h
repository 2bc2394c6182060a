/*
 * Defines the syntax tree node for a return statement, which visitors reach through double
 * dispatch.
 */
#ifndef QOR_GL_SHADERLANG_RETURN_H_
#define QOR_GL_SHADERLANG_RETURN_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

namespace Qor::GL::ProgramSyntax {

class Return : public Statement {
public:
    Return() = default;
    // The expression is cloned too, so that changing the copy's expression does not alter the
    // original statement.
    Return(const Return &other)
        : Statement(other)
        , expression(other.expression.clone())
    {}

    Return *clone() const override { return new Return(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // Null when nothing is returned.
    NodePtr<Expression> expression;
};

} // namespace Qor::GL::ProgramSyntax

#endif
