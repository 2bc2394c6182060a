#ifndef QOR_GL_SHADERLANG_NODEREMOVER_H_
#define QOR_GL_SHADERLANG_NODEREMOVER_H_

#include "gl/shaderlang/visitor.h"

#include <set>

namespace Qor::GL {

// Deletes the given statements from a stage, also an initializer or a loop's init statement,
// and forgets removed interface variables.
class ProgramCompiler::NodeRemover : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    explicit NodeRemover(const std::set<ProgramSyntax::Node *> &nodes);

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
    void visit(ProgramSyntax::Iteration &iteration) override;

    // Statements, initializers and init statements taken out so far.
    unsigned removed_count = 0;

private:
    void forget_interface(ProgramSyntax::VariableDeclaration &variable);

    std::set<ProgramSyntax::Node *> to_remove;
};

} // namespace Qor::GL

#endif
