#ifndef QOR_GL_SHADERLANG_FUNCTIONCALL_H_
#define QOR_GL_SHADERLANG_FUNCTIONCALL_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodearray.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class FunctionCall : public Expression {
public:
    FunctionCall() = default;
    FunctionCall(const FunctionCall &) = default;

    FunctionCall *clone() const override { return new FunctionCall(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // A function or, for a constructor, a type.
    std::string name;
    // Filled by name resolution; not owned.
    FunctionDeclaration *declaration = nullptr;
    bool constructor = false;
    NodeArray<Expression> arguments;
};

} // namespace Qor::GL::ProgramSyntax

#endif
