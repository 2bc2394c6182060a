/*
 * Syntax tree node for the jump statements that consist of a keyword alone, copied by clone() and
 * dispatched to a visitor like the other statements.
 */
#ifndef QOR_GL_SHADERLANG_JUMP_H_
#define QOR_GL_SHADERLANG_JUMP_H_

#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class Jump : public Statement {
public:
    Jump() = default;
    Jump(const Jump &) = default;

    Jump *clone() const override { return new Jump(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // "break", "continue" or "discard".
    std::string keyword;
};

} // namespace Qor::GL::ProgramSyntax

#endif
