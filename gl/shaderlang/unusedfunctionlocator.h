#ifndef QOR_GL_SHADERLANG_UNUSEDFUNCTIONLOCATOR_H_
#define QOR_GL_SHADERLANG_UNUSEDFUNCTIONLOCATOR_H_

#include "gl/shaderlang/visitor.h"

#include <set>

namespace Qor::GL {

// Finds the function declarations that nothing calls; main stays.
class ProgramCompiler::UnusedFunctionLocator : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

    std::set<ProgramSyntax::Node *> unused_nodes;

private:
    // Definitions called through a prototype before they were reached.
    std::set<ProgramSyntax::FunctionDeclaration *> used_definitions;
};

} // namespace Qor::GL

#endif
