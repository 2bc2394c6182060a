#ifndef QOR_GL_SHADERLANG_FUNCTIONRESOLVER_H_
#define QOR_GL_SHADERLANG_FUNCTIONRESOLVER_H_

#include "gl/shaderlang/visitor.h"

#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

// Binds calls to the function declarations seen before them, by name alone, and links
// prototypes with their definition. Built-in functions and constructors stay unbound.
class ProgramCompiler::FunctionResolver : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

private:
    std::map<std::string, std::vector<ProgramSyntax::FunctionDeclaration *>> functions;
};

} // namespace Qor::GL

#endif
