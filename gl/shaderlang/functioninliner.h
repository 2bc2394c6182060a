#ifndef QOR_GL_SHADERLANG_FUNCTIONINLINER_H_
#define QOR_GL_SHADERLANG_FUNCTIONINLINER_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/visitor.h"

#include <set>
#include <string>

namespace Qor::GL {

// Replaces calls of the given functions, where a call is an argument, an operand, the object
// of a member access or an initializer, by a copy of the expression that the function returns
// in its first statement. Calls as statements, returned values or conditions stay. The copy is
// converted to the return type where its own type may differ, and a value that GLSL could not
// convert leaves the call.
class ProgramCompiler::FunctionInliner : public ProgramCompiler::Visitor {
public:
    FunctionInliner() = default;
    explicit FunctionInliner(const std::set<ProgramSyntax::FunctionDeclaration *> &functions);

    using Visitor::visit;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::FunctionCall &call) override;
    void visit(ProgramSyntax::Return &ret) override;
    void visit(ProgramSyntax::UnaryExpression &unary) override;
    void visit(ProgramSyntax::BinaryExpression &binary) override;
    void visit(ProgramSyntax::MemberAccess &access) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;

private:
    void visit_and_replace(ProgramSyntax::NodePtr<ProgramSyntax::Expression> &expression);
    // The copy to put in place of a call of the definition, null when there is none.
    ProgramSyntax::NodePtr<ProgramSyntax::Expression>
    extract(ProgramSyntax::FunctionDeclaration &definition);

    std::set<ProgramSyntax::FunctionDeclaration *> inlineable_functions;
    unsigned extract_result = 0;
    // The definition whose copy is to replace the call just visited. The copy is made only
    // where the call is replaced: making it walks the definition and every call in it.
    ProgramSyntax::FunctionDeclaration *inline_definition = nullptr;
    // What the first statement of the definition being extracted returns.
    ProgramSyntax::NodePtr<ProgramSyntax::Expression> extracted;
    // The names that the function being walked declares; a copy placed in it that uses one of
    // them would read that function's variable.
    std::set<std::string> caller_names;
};

} // namespace Qor::GL

#endif
