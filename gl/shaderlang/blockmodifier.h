#ifndef QOR_GL_SHADERLANG_BLOCKMODIFIER_H_
#define QOR_GL_SHADERLANG_BLOCKMODIFIER_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/visitor.h"

#include <list>

namespace Qor::GL {

// A pass that can replace the statement it is visiting: requests made while visiting a
// statement (or anything inside it) apply to that statement of the innermost block being walked,
// once its visit is over. Inserted statements are not visited by the same walk.
class ProgramCompiler::BlockModifier : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(ProgramSyntax::Block &block) override;

protected:
    using StatementIterator = ProgramSyntax::NodeList<ProgramSyntax::Statement>::iterator;

    // Applies the pending requests at the statement and moves the iterator past it.
    void flush_remove_or_insert(ProgramSyntax::Block &block, StatementIterator &statement);
    // The current statement is replaced by the statements of source (shared, not copied).
    void replace_with_block(ProgramSyntax::Block &source);

    bool remove_node = false;
    std::list<ProgramSyntax::NodePtr<ProgramSyntax::Statement>> insert_nodes;
};

} // namespace Qor::GL

#endif
