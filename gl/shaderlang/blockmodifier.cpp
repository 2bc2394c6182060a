/*
 * Walks a block and, after each statement's visit, carries out the edits left in insert_nodes and
 * remove_node, then resets both so that the next statement starts with none.
 */
#include "gl/shaderlang/blockmodifier.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::BlockModifier::visit(Block &block)
{
    for (auto statement = block.body.begin(); statement != block.body.end();) {
        (*statement)->visit(*this);
        flush_remove_or_insert(block, statement);
    }
}

void ProgramCompiler::BlockModifier::flush_remove_or_insert(Block &block,
                                                            StatementIterator &statement)
{
    block.body.insert(statement, insert_nodes.begin(), insert_nodes.end());
    insert_nodes.clear();
    // Stepping on before the erase keeps the iterator off the removed element; the inserted nodes
    // are already behind the walk.
    auto current = statement++;
    if (remove_node)
        block.body.erase(current);
    remove_node = false;
}

void ProgramCompiler::BlockModifier::replace_with_block(Block &source)
{
    insert_nodes.insert(insert_nodes.end(), source.body.begin(), source.body.end());
    remove_node = true;
}

} // namespace Qor::GL
