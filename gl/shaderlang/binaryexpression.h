#ifndef QOR_GL_SHADERLANG_BINARYEXPRESSION_H_
#define QOR_GL_SHADERLANG_BINARYEXPRESSION_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// Also a subscript (oper "[", after "]") and the two halves of a conditional expression: "?"
// with the condition on the left and, on the right, ":" of the two values.
class BinaryExpression : public Expression {
public:
    BinaryExpression() = default;
    BinaryExpression(const BinaryExpression &other)
        : Expression(other)
        , left(other.left.clone())
        , oper(other.oper)
        , right(other.right.clone())
        , after(other.after)
    {}

    BinaryExpression *clone() const override { return new BinaryExpression(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodePtr<Expression> left;
    std::string oper;
    NodePtr<Expression> right;
    // Printed after the right operand.
    std::string after;
};

} // namespace Qor::GL::ProgramSyntax

#endif
