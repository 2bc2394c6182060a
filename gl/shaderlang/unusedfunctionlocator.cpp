/*
 * Collects the functions without a caller in one walk: a declaration is added when its walk ends,
 * and a later call takes it out again.
 */
#include "gl/shaderlang/unusedfunctionlocator.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::UnusedFunctionLocator::visit(FunctionDeclaration &function)
{
    TraversingVisitor::visit(function);
    // The entry point is used by definition, even with an empty body.
    if (function.name == "main" && function.definition == &function)
        return;
    // A call through a prototype comes before its definition is added and has nothing to erase
    // yet, so used_definitions remembers it.
    if (!used_definitions.count(&function))
        unused_nodes.insert(&function);
}

void ProgramCompiler::UnusedFunctionLocator::visit(FunctionCall &call)
{
    TraversingVisitor::visit(call);
    if (!call.declaration)
        return;
    unused_nodes.erase(call.declaration);
    FunctionDeclaration *definition = call.declaration->definition;
    if (definition && definition != call.declaration) {
        unused_nodes.erase(definition);
        used_definitions.insert(definition);
    }
}

} // namespace Qor::GL
