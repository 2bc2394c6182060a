/*
 * Merges repeated top-level declarations in one walk over the outermost block of a stage. A
 * repeated variable is folded into the first of its name and its own node goes away, while
 * functions of one signature all stay and share the latest body. Both maps fill during the walk,
 * so a declaration can change only those before it.
 */
#include "gl/shaderlang/declarationcombiner.h"

#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/variabledeclaration.h"

#include <algorithm>

namespace Qor::GL {

using namespace ProgramSyntax;

namespace {

// Overwrites a qualifier in its old place or appends a new one: location=1, binding=2 merged with
// location=3 gives location=3, binding=2.
void merge_layout(Layout &earlier, const Layout &later)
{
    for (const auto &qualifier : later.qualifiers) {
        auto same = std::find_if(earlier.qualifiers.begin(), earlier.qualifiers.end(),
                                 [&](const Layout::Qualifier &existing) {
                                     return existing.identifier == qualifier.identifier;
                                 });
        if (same != earlier.qualifiers.end())
            same->value = qualifier.value;
        else
            earlier.qualifiers.push_back(qualifier);
    }
}

} // namespace

void ProgramCompiler::DeclarationCombiner::visit(Block &block)
{
    if (!toplevel)
        return;
    // Not set again, so each stage needs a new instance.
    toplevel = false;
    BlockModifier::visit(block);
}

void ProgramCompiler::DeclarationCombiner::visit(FunctionDeclaration &function)
{
    // Overloads stay apart.
    auto &declarations = functions[function.signature()];
    if (function.definition) {
        // Earlier bodies give way to the later one and print as prototypes.
        for (FunctionDeclaration *earlier : declarations) {
            earlier->definition = function.definition;
            earlier->body.body.clear();
        }
    }
    declarations.push_back(&function);
}

void ProgramCompiler::DeclarationCombiner::visit(VariableDeclaration &variable)
{
    auto [entry, first] = variables.emplace(variable.name, &variable);
    if (first)
        return;

    VariableDeclaration &earlier = *entry->second;
    // The type is always replaced, the initializer and layout only when the later declaration has
    // them.
    earlier.type = variable.type;
    if (variable.init_expression)
        earlier.init_expression = variable.init_expression;
    if (variable.layout) {
        if (!earlier.layout)
            earlier.layout = variable.layout;
        else
            merge_layout(*earlier.layout, *variable.layout);
    }
    remove_node = true;
}

} // namespace Qor::GL
