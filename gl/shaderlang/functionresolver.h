#ifndef QOR_GL_SHADERLANG_FUNCTIONRESOLVER_H_
#define QOR_GL_SHADERLANG_FUNCTIONRESOLVER_H_

#include "gl/shaderlang/typededucer.h"
#include "gl/shaderlang/visitor.h"

#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

// Binds calls to the function declarations seen before them and links prototypes with their
// definition. Overloads are told apart by their parameter types; a call takes the one overload
// with as many parameters as it has arguments or, among several, the one that the argument
// types that can be deduced select. Built-in functions and constructors stay unbound.
class ProgramCompiler::FunctionResolver : public ProgramCompiler::Visitor {
public:
    using Visitor::visit;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::FunctionCall &call) override;

    // A call left unbound because several overloads fit the argument types known.
    struct AmbiguousCall {
        std::string name;
        int source;
        unsigned line;
    };
    std::vector<AmbiguousCall> ambiguous_calls;

private:
    ProgramSyntax::FunctionDeclaration *
    select_overload(const ProgramSyntax::FunctionCall &call,
                    const std::vector<ProgramSyntax::FunctionDeclaration *> &candidates);

    // By signature.
    std::map<std::string, std::vector<ProgramSyntax::FunctionDeclaration *>> functions;
    // The signatures of each name.
    std::map<std::string, std::vector<std::string>> overloads;
    const ProgramSyntax::Statement *statement = nullptr;
    // A call's arguments are resolved before it, so their types stay for the enclosing calls.
    TypeDeducer::Cache argument_types;
};

} // namespace Qor::GL

#endif
