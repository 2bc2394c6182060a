#ifndef QOR_GL_SHADERLANG_ITERATION_H_
#define QOR_GL_SHADERLANG_ITERATION_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

namespace Qor::GL::ProgramSyntax {

// A "for" loop, or a "while" loop with only a condition and a body.
class Iteration : public Statement {
public:
    Iteration() = default;
    Iteration(const Iteration &other)
        : Statement(other)
        , init_statement(other.init_statement.clone())
        , condition(other.condition.clone())
        , loop_expression(other.loop_expression.clone())
        , body(other.body)
    {}

    Iteration *clone() const override { return new Iteration(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // A VariableDeclaration or an ExpressionStatement, or null.
    NodePtr<Node> init_statement;
    NodePtr<Expression> condition;
    // Run after each pass through the body.
    NodePtr<Expression> loop_expression;
    Block body;
};

} // namespace Qor::GL::ProgramSyntax

#endif
