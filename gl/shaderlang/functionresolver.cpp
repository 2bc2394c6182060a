/*
 * Resolves calls in one walk in source order, so a call sees just the declarations met before it.
 * Each signature keeps either the prototypes still waiting for a definition or the definition
 * alone, and a second map leads from a name to its signatures. A call first narrows these by
 * argument count and compares types when that does not leave exactly one.
 */
#include "gl/shaderlang/functionresolver.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"
#include "gl/shaderlang/typededucer.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::FunctionResolver::visit(Block &block)
{
    const Statement *outer = statement;
    for (const auto &current : block.body) {
        statement = current.get();
        current->visit(*this);
    }
    // Calls visited after a nested block must again report the position of the enclosing
    // statement.
    statement = outer;
}

void ProgramCompiler::FunctionResolver::visit(FunctionDeclaration &function)
{
    std::string signature = function.signature();
    auto [entry, added] = functions.try_emplace(signature);
    // Listing a signature twice would offer the same function as two candidates and make its calls
    // look ambiguous.
    if (added)
        overloads[function.name].push_back(signature);
    auto &declarations = entry->second;
    // A definition is linked to the prototypes waiting for it, then takes their place, so later
    // prototypes and calls find it directly.
    if (function.definition == &function) {
        for (FunctionDeclaration *declaration : declarations)
            declaration->definition = &function;
        declarations.assign(1, &function);
    } else if (!declarations.empty() && declarations.back()->definition) {
        function.definition = declarations.back()->definition;
    } else {
        declarations.push_back(&function);
    }
    // The body comes after the registration, so that a function's calls to itself can be bound.
    TraversingVisitor::visit(function);
}

void ProgramCompiler::FunctionResolver::visit(FunctionCall &call)
{
    // Arguments first: a call among them gives its return type.
    TraversingVisitor::visit(call);
    auto signatures = overloads.find(call.name);
    if (signatures == overloads.end())
        return;
    std::vector<FunctionDeclaration *> candidates;
    for (const std::string &signature : signatures->second) {
        FunctionDeclaration *latest = functions[signature].back();
        if (latest->parameters.size() == call.arguments.size())
            candidates.push_back(latest);
    }
    // A sole candidate is bound without a look at the types; with no candidate the result is null.
    call.declaration = candidates.size() == 1 ? candidates.front()
                                              : select_overload(call, candidates);
}

FunctionDeclaration *ProgramCompiler::FunctionResolver::select_overload(
    const FunctionCall &call, const std::vector<FunctionDeclaration *> &candidates)
{
    std::vector<std::string> types;
    for (const auto &argument : call.arguments)
        types.push_back(TypeDeducer::type_of(*argument, argument_types));

    std::vector<FunctionDeclaration *> fitting;
    std::vector<FunctionDeclaration *> exact;
    for (FunctionDeclaration *candidate : candidates) {
        bool fits = true;
        bool same = true;
        for (std::size_t i = 0; i < types.size() && fits; ++i) {
            const std::string &parameter = candidate->parameters[i]->type;
            // An unknown type fits any parameter but rules out an exact match. With f(int) and
            // f(float), an int argument fits both and selects f(int), while an unknown one leaves
            // the call ambiguous.
            if (types[i].empty()) {
                same = false;
            } else if (!TypeDeducer::same_type(types[i], parameter)) {
                same = false;
                fits = TypeDeducer::converts(types[i], parameter);
            }
        }
        if (fits)
            fitting.push_back(candidate);
        if (fits && same)
            exact.push_back(candidate);
    }
    if (fitting.size() == 1)
        return fitting.front();
    // Only a call whose argument types are all known matches exactly.
    if (exact.size() == 1)
        return exact.front();
    if (fitting.size() > 1)
        ambiguous_calls.push_back({call.name, statement ? statement->source : 0,
                                   statement ? statement->line : 0});
    return nullptr;
}

} // namespace Qor::GL
