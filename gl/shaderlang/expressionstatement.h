/*
 * A statement made of one expression: visit passes the node to the visitor's overload for its
 * type, and clone copies it through the copy constructor, expression included.
 */
#ifndef QOR_GL_SHADERLANG_EXPRESSIONSTATEMENT_H_
#define QOR_GL_SHADERLANG_EXPRESSIONSTATEMENT_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

namespace Qor::GL::ProgramSyntax {

class ExpressionStatement : public Statement {
public:
    ExpressionStatement() = default;
    ExpressionStatement(const ExpressionStatement &other)
        : Statement(other)
        , expression(other.expression.clone())
    {}

    // The new node is a raw pointer, so the caller must take ownership of it.
    ExpressionStatement *clone() const override { return new ExpressionStatement(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodePtr<Expression> expression;
};

} // namespace Qor::GL::ProgramSyntax

#endif
