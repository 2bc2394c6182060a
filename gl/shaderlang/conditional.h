/*
 * Syntax tree node for an if statement, with both branches held by value as blocks.
 */
#ifndef QOR_GL_SHADERLANG_CONDITIONAL_H_
#define QOR_GL_SHADERLANG_CONDITIONAL_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

namespace Qor::GL::ProgramSyntax {

class Conditional : public Statement {
public:
    Conditional() = default;
    // The condition is cloned by hand so that the copy does not share it with the original; the
    // two blocks clone their statements in their own copy constructor.
    Conditional(const Conditional &other)
        : Statement(other)
        , condition(other.condition.clone())
        , body(other.body)
        , else_body(other.else_body)
    {}

    Conditional *clone() const override { return new Conditional(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodePtr<Expression> condition;
    Block body;
    // Empty when there is no else.
    Block else_body;
};

} // namespace Qor::GL::ProgramSyntax

#endif
