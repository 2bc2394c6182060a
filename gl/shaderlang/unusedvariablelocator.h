#ifndef QOR_GL_SHADERLANG_UNUSEDVARIABLELOCATOR_H_
#define QOR_GL_SHADERLANG_UNUSEDVARIABLELOCATOR_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/visitor.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Qor::GL {

// Finds variables that are never read, assignments whose value nothing can read, and struct
// types and interface blocks that nothing uses. Outputs that the framebuffer or a later stage
// reads stay.
class ProgramCompiler::UnusedVariableLocator : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::VariableReference &reference) override;
    void visit(ProgramSyntax::MemberAccess &access) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;
    void visit(ProgramSyntax::Assignment &assignment) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::ExpressionStatement &statement) override;
    void visit(ProgramSyntax::StructDeclaration &strct) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::InterfaceBlock &iface) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::Conditional &conditional) override;
    void visit(ProgramSyntax::Iteration &iteration) override;
    void visit(ProgramSyntax::Return &ret) override;
    void visit(ProgramSyntax::Jump &jump) override;

    // Declarations, assignment statements, initializers, structs and interface blocks.
    std::set<ProgramSyntax::Node *> unused_nodes;

private:
    // What one scope knows of one variable.
    struct VariableInfo {
        bool local = false;
        // Assignment statements or an initializer whose value nothing has read yet.
        std::vector<ProgramSyntax::Node *> assignments;
        // Not all of this scope's assignments may take place.
        bool conditional = false;
        bool referenced = false;
    };
    using Scope = std::map<ProgramSyntax::VariableDeclaration *, VariableInfo>;
    using Declarations = std::set<ProgramSyntax::VariableDeclaration *>;

    VariableInfo &entry(ProgramSyntax::VariableDeclaration *variable);
    void read(ProgramSyntax::VariableDeclaration *variable);
    void record_assignment(ProgramSyntax::VariableDeclaration *variable, ProgramSyntax::Node *node,
                           bool keeps_earlier);
    void discard_assignments(VariableInfo &info);
    void use_type(const std::string &name);
    void close_scope();
    // Writes made since the scope at boundary that code after a jump can still read.
    void keep_observable_writes(std::size_t boundary, bool leaving_function);
    bool must_stay(const ProgramSyntax::VariableDeclaration &variable) const;

    std::map<ProgramSyntax::VariableDeclaration *, ProgramSyntax::Node *> aggregates;
    ProgramSyntax::Node *aggregate = nullptr;
    std::vector<Scope> scopes;
    ProgramSyntax::Assignment *last_assignment = nullptr;
    bool assignment_target = false;
    bool indirect_assignment = false;

    // Whether the assignment visited last writes only part of its target and calls a user
    // function in its value.
    bool last_indirect = false;
    bool last_calls_function = false;
    bool called_function = false;
    ProgramSyntax::Expression *statement_expression = nullptr;
    std::map<std::string, ProgramSyntax::Node *> structs;
    std::map<std::string, ProgramSyntax::Node *> block_instances;
    // The globals that each function definition reads, also through the functions it calls.
    std::map<ProgramSyntax::FunctionDeclaration *, Declarations> global_reads;
    std::size_t function_scope = 0;
    Declarations out_parameters;
    std::vector<std::size_t> loop_scopes;
};

} // namespace Qor::GL

#endif
