#ifndef QOR_GL_SHADERLANG_VARIABLERESOLVER_H_
#define QOR_GL_SHADERLANG_VARIABLERESOLVER_H_

#include "gl/shaderlang/visitor.h"

#include <string>
#include <vector>

namespace Qor::GL {

// Binds variable references, member accesses and assignment targets to their declarations and
// variable declarations to their struct types. The stage's built-in declarations are the
// outermost scope. Names that stay unbound are not reported.
class ProgramCompiler::VariableResolver : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::MemberAccess &access) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::StructDeclaration &strct) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::InterfaceBlock &iface) override;

private:
    // Outermost first.
    std::vector<ProgramSyntax::Block *> blocks;
    // The struct type of the expression visited last.
    ProgramSyntax::StructDeclaration *type = nullptr;
    bool in_interface_block = false;
    std::string block_interface;
    bool record_target = false;
    ProgramSyntax::VariableDeclaration *assignment_target = nullptr;
    bool self_referencing = false;
};

} // namespace Qor::GL

#endif
