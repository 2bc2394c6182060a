#include "gl/shaderlang/functionresolver.h"

#include "gl/shaderlang/functioncall.h"
#include "gl/shaderlang/functiondeclaration.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::FunctionResolver::visit(FunctionDeclaration &function)
{
    auto &declarations = functions[function.name];
    if (function.definition == &function) {
        for (FunctionDeclaration *declaration : declarations)
            declaration->definition = &function;
        declarations.assign(1, &function);
    } else if (!declarations.empty() && declarations.back()->definition) {
        function.definition = declarations.back()->definition;
    } else {
        declarations.push_back(&function);
    }
    TraversingVisitor::visit(function);
}

void ProgramCompiler::FunctionResolver::visit(FunctionCall &call)
{
    auto entry = functions.find(call.name);
    if (entry != functions.end() && !entry->second.empty())
        call.declaration = entry->second.back();
    TraversingVisitor::visit(call);
}

} // namespace Qor::GL
