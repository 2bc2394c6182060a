#ifndef QOR_GL_SHADERLANG_DECLARATIONREORDERER_H_
#define QOR_GL_SHADERLANG_DECLARATIONREORDERER_H_

#include "gl/shaderlang/visitor.h"

#include <set>

namespace Qor::GL {

// Moves top-level declarations into the order GLSL needs: struct types, then variables, then
// functions, each function after the functions it calls. Functions calling each other in a cycle
// stay where they are. Other statements never move.
class ProgramCompiler::DeclarationReorderer : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::InterfaceLayout &layout) override;
    void visit(ProgramSyntax::StructDeclaration &strct) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::InterfaceBlock &iface) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;

    enum DeclarationKind {
        NO_DECLARATION,
        LAYOUT_DECLARATION,
        STRUCT,
        VARIABLE,
        FUNCTION,
    };

private:
    void reorder(ProgramSyntax::Block &block);

    int scope_level = 0;
    DeclarationKind kind = NO_DECLARATION;
    ProgramSyntax::FunctionDeclaration *function_visited = nullptr;
    std::set<ProgramSyntax::FunctionDeclaration *> ordered_functions;
    std::set<ProgramSyntax::FunctionDeclaration *> needed_functions;
};

} // namespace Qor::GL

#endif
