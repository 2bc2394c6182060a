#ifndef QOR_GL_SHADERLANG_INLINEABLEFUNCTIONLOCATOR_H_
#define QOR_GL_SHADERLANG_INLINEABLEFUNCTIONLOCATOR_H_

#include "gl/shaderlang/visitor.h"

#include <map>
#include <set>

namespace Qor::GL {

// Finds the function definitions without parameters that are called at most once, only after
// their first declaration, and never from within a cycle of calls.
class ProgramCompiler::InlineableFunctionLocator : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void apply(ProgramSyntax::Stage &target) override;

    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

    std::set<ProgramSyntax::FunctionDeclaration *> inlineable_functions;

private:
    const std::set<ProgramSyntax::FunctionDeclaration *> &
    callees_of(ProgramSyntax::FunctionDeclaration *function) const;
    std::set<ProgramSyntax::FunctionDeclaration *> functions_on_cycles() const;

    std::map<ProgramSyntax::FunctionDeclaration *, unsigned> call_counts;
    ProgramSyntax::FunctionDeclaration *current_function = nullptr;
    // The definitions that each definition calls.
    std::map<ProgramSyntax::FunctionDeclaration *, std::set<ProgramSyntax::FunctionDeclaration *>>
        callees;
};

} // namespace Qor::GL

#endif
