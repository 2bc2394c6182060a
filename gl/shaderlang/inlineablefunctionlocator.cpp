/*
 * Collects candidates for inlining in two phases. The walk over the stage adds a parameterless
 * definition when a declaration of it is met and drops it at a second call or a call to itself,
 * while recording who calls whom. Once that graph is complete, the functions on cycles are removed
 * too. Counts and edges are not reset between runs, so each stage and round needs a fresh locator.
 */
#include "gl/shaderlang/inlineablefunctionlocator.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::InlineableFunctionLocator::apply(Stage &target)
{
    Visitor::apply(target);
    // Inlining a function of a cycle would copy it into itself without end.
    for (FunctionDeclaration *function : functions_on_cycles())
        inlineable_functions.erase(function);
}

const std::set<FunctionDeclaration *> &
ProgramCompiler::InlineableFunctionLocator::callees_of(FunctionDeclaration *function) const
{
    // A shared empty set, so that the iterators kept in the walk stay valid and comparable for
    // functions that call nothing.
    static const std::set<FunctionDeclaration *> none;
    auto entry = callees.find(function);
    return entry == callees.end() ? none : entry->second;
}

// The strongly connected components of the call graph (Tarjan), in one walk: a search per
// function would take time quadratic in a long chain of calls, at every optimisation round. The
// walk keeps its own stack, as a chain may be deeper than the thread's.
std::set<FunctionDeclaration *>
ProgramCompiler::InlineableFunctionLocator::functions_on_cycles() const
{
    struct Mark {
        unsigned index;
        // The smallest index known to be reachable within the open component; equal to index when
        // the function is the first entered of its component.
        unsigned low;
        bool on_stack;
    };
    std::map<FunctionDeclaration *, Mark> marks;
    std::vector<FunctionDeclaration *> component_stack;
    using Callee = std::set<FunctionDeclaration *>::const_iterator;
    std::vector<std::pair<FunctionDeclaration *, Callee>> walk;
    auto enter = [&](FunctionDeclaration *function) {
        // Taken before the insertion below, which changes the size.
        const unsigned index = static_cast<unsigned>(marks.size());
        marks[function] = {index, index, true};
        component_stack.push_back(function);
        walk.emplace_back(function, callees_of(function).begin());
    };

    std::set<FunctionDeclaration *> on_cycles;
    for (const auto &entry : callees) {
        if (marks.count(entry.first))
            continue;
        enter(entry.first);
        while (!walk.empty()) {
            FunctionDeclaration *function = walk.back().first;
            Callee &next = walk.back().second;
            if (next != callees_of(function).end()) {
                // Advanced before enter, which may reallocate walk and leave next dangling.
                FunctionDeclaration *callee = *next++;
                auto mark = marks.find(callee);
                if (mark == marks.end())
                    enter(callee);
                else if (mark->second.on_stack)
                    marks[function].low = std::min(marks[function].low, mark->second.index);
                continue;
            }
            walk.pop_back();
            const Mark mark = marks[function];
            if (!walk.empty()) {
                unsigned &caller_low = marks[walk.back().first].low;
                caller_low = std::min(caller_low, mark.low);
            }
            // The function belongs to the component of one entered earlier, so it stays on the
            // stack. If pong is entered as 0 and ping as 1, the call back lowers ping to 0; ping
            // waits, and pong then pops both as one component.
            if (mark.low != mark.index)
                continue;
            std::vector<FunctionDeclaration *> component;
            do {
                component.push_back(component_stack.back());
                component_stack.pop_back();
                marks[component.back()].on_stack = false;
            } while (component.back() != function);
            // A component of one function is a cycle only if the function calls itself.
            if (component.size() > 1 || callees_of(function).count(function))
                on_cycles.insert(component.begin(), component.end());
        }
    }
    return on_cycles;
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
    // Restored so that calls met after this function are not recorded as its own.
    current_function = previous;
}

void ProgramCompiler::InlineableFunctionLocator::visit(FunctionCall &call)
{
    FunctionDeclaration *definition = call.declaration ? call.declaration->definition : nullptr;
    if (definition) {
        unsigned &count = call_counts[definition];
        // The count before this call is compared: 0 at the first call keeps the function, 1 at the
        // second drops it. As the count is no longer 0, a later declaration cannot add it again.
        if (count++ >= 1 || definition == current_function)
            inlineable_functions.erase(definition);
        if (current_function && current_function->definition)
            callees[current_function->definition].insert(definition);
    }
    // Calls among the arguments count as well.
    TraversingVisitor::visit(call);
}

} // namespace Qor::GL
