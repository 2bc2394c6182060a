/*
 * Takes a chosen set of nodes out of a tree and keeps the stage's records in step. A block visits
 * each statement before it may erase it, so nested removals and the clean-up of a declaration's
 * links happen while the node still exists. Initializers and loop init statements are held by a
 * single reference and are set to null instead.
 */
#include "gl/shaderlang/noderemover.h"

#include "gl/shaderlang/iteration.h"
#include "gl/shaderlang/variabledeclaration.h"

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// True when the map held the declaration under its name and the entry is gone.
bool erase_if_points_at(std::map<std::string, VariableDeclaration *> &variables,
                        VariableDeclaration &variable)
{
    auto entry = variables.find(variable.name);
    if (entry == variables.end() || entry->second != &variable)
        return false;
    // Erasing by name alone would also drop an entry that belongs to another declaration with the
    // same name.
    variables.erase(entry);
    return true;
}

} // namespace

ProgramCompiler::NodeRemover::NodeRemover(const std::set<Node *> &nodes)
    : to_remove(nodes)
{}

void ProgramCompiler::NodeRemover::visit(Block &block)
{
    for (auto statement = block.body.begin(); statement != block.body.end();) {
        (*statement)->visit(*this);
        if (to_remove.count(statement->get())) {
            // erase() returns the following statement, so the loop must not advance again.
            statement = block.body.erase(statement);
            ++removed_count;
        } else {
            ++statement;
        }
    }
}

void ProgramCompiler::NodeRemover::visit(VariableDeclaration &variable)
{
    // Only the records are cleared here; the block holding the declaration erases and counts it
    // afterwards.
    if (to_remove.count(&variable))
        forget_interface(variable);
    else if (to_remove.count(variable.init_expression.get())) {
        variable.init_expression = nullptr;
        ++removed_count;
    }
}

void ProgramCompiler::NodeRemover::forget_interface(VariableDeclaration &variable)
{
    if (stage) {
        // Another declaration of the same name keeps its entries.
        bool was_input = erase_if_points_at(stage->in_variables, variable);
        bool was_output = erase_if_points_at(stage->out_variables, variable);
        if (was_input || was_output)
            stage->locations.erase(variable.name);
    }
    // The partner's link is cleared only if it points back here, as it may be linked to another
    // declaration.
    if (variable.linked_declaration && variable.linked_declaration->linked_declaration == &variable)
        variable.linked_declaration->linked_declaration = nullptr;
}

void ProgramCompiler::NodeRemover::visit(Iteration &iteration)
{
    if (to_remove.count(iteration.init_statement.get())) {
        iteration.init_statement = nullptr;
        ++removed_count;
    }
    TraversingVisitor::visit(iteration);
}

} // namespace Qor::GL
