#ifndef QOR_GL_SHADERLANG_TRAVERSINGVISITOR_H_
#define QOR_GL_SHADERLANG_TRAVERSINGVISITOR_H_

#include "gl/shaderlang/nodevisitor.h"

namespace Qor::GL::ProgramSyntax {

// Visits the children of every node, each through its own visit, so that a derived visitor's
// overrides apply all the way down. The parser always fills the operands of expressions, the
// expression of an expression statement and the condition of a conditional; nodes made in code
// must fill them too.
class TraversingVisitor : public NodeVisitor {
public:
    using NodeVisitor::visit;

    void visit(Block &block) override;
    void visit(ParenthesizedExpression &parens) override;
    void visit(MemberAccess &access) override;
    void visit(UnaryExpression &unary) override;
    void visit(BinaryExpression &binary) override;
    void visit(FunctionCall &call) override;
    void visit(ExpressionStatement &statement) override;
    void visit(InterfaceLayout &layout) override;
    void visit(StructDeclaration &strct) override;
    void visit(VariableDeclaration &variable) override;
    void visit(InterfaceBlock &iface) override;
    void visit(FunctionDeclaration &function) override;
    void visit(Conditional &conditional) override;
    void visit(Iteration &iteration) override;
    void visit(Passthrough &passthrough) override;
    void visit(Return &ret) override;
};

} // namespace Qor::GL::ProgramSyntax

#endif
