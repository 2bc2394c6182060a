/*
 * Keeps a literal operand of an expression as text, not as a number, so that 1.0 and 1.00 stay
 * distinct and clone() copies them unchanged.
 */
#ifndef QOR_GL_SHADERLANG_LITERAL_H_
#define QOR_GL_SHADERLANG_LITERAL_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class Literal : public Expression {
public:
    Literal() = default;
    Literal(const Literal &) = default;

    Literal *clone() const override { return new Literal(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // As written: a number, "true" or "false".
    std::string token;
};

} // namespace Qor::GL::ProgramSyntax

#endif
