#include "gl/shaderlang/inlineablefunctionlocator.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"

#include <vector>

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::InlineableFunctionLocator::apply(Stage &target)
{
    Visitor::apply(target);
    // Inlining a function of a cycle would copy it into itself without end.
    for (auto function = inlineable_functions.begin(); function != inlineable_functions.end();) {
        if (calls_itself(*function))
            function = inlineable_functions.erase(function);
        else
            ++function;
    }
}

bool ProgramCompiler::InlineableFunctionLocator::calls_itself(FunctionDeclaration *function) const
{
    std::set<FunctionDeclaration *> seen;
    std::vector<FunctionDeclaration *> pending{function};
    while (!pending.empty()) {
        FunctionDeclaration *caller = pending.back();
        pending.pop_back();
        auto entry = callees.find(caller);
        if (entry == callees.end())
            continue;
        for (FunctionDeclaration *callee : entry->second) {
            if (callee == function)
                return true;
            if (seen.insert(callee).second)
                pending.push_back(callee);
        }
    }
    return false;
}

void ProgramCompiler::InlineableFunctionLocator::visit(FunctionDeclaration &function)
{
    // Judged by the definition, whose body the inlined text comes from.
    if (function.definition && call_counts[function.definition] == 0 &&
        function.definition->parameters.empty())
        inlineable_functions.insert(function.definition);

    FunctionDeclaration *previous = current_function;
    current_function = &function;
    TraversingVisitor::visit(function);
    current_function = previous;
}

void ProgramCompiler::InlineableFunctionLocator::visit(FunctionCall &call)
{
    FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
    if (definition) {
        unsigned &count = call_counts[definition];
        if (count++ >= 1 || definition == current_function)
            inlineable_functions.erase(definition);
        if (current_function && current_function->definition)
            callees[current_function->definition].insert(definition);
    }
    TraversingVisitor::visit(call);
}

} // namespace Qor::GL
