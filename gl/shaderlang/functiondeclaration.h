#ifndef QOR_GL_SHADERLANG_FUNCTIONDECLARATION_H_
#define QOR_GL_SHADERLANG_FUNCTIONDECLARATION_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/nodearray.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"
#include "gl/shaderlang/variabledeclaration.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// A function definition or prototype.
class FunctionDeclaration : public Statement {
public:
    FunctionDeclaration() = default;
    // A copied definition is its own definition; a prototype keeps pointing where it pointed.
    FunctionDeclaration(const FunctionDeclaration &other)
        : Statement(other)
        , return_type(other.return_type)
        , name(other.name)
        , parameters(other.parameters)
        , definition(other.definition == &other ? this : other.definition)
        , body(other.body)
    {}

    FunctionDeclaration *clone() const override { return new FunctionDeclaration(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // The name with the parameter types: what tells overloads apart.
    std::string signature() const
    {
        std::string text = name + "(";
        const char *separator = "";
        for (const auto &parameter : parameters) {
            text += separator + parameter->type;
            separator = ",";
        }
        return text + ")";
    }

    std::string return_type;
    std::string name;
    NodeArray<VariableDeclaration> parameters;
    // The declaration with the body: itself for a definition; for a prototype, null until name
    // resolution finds one. Not owned.
    FunctionDeclaration *definition = nullptr;
    // Empty for a prototype.
    Block body;
};

} // namespace Qor::GL::ProgramSyntax

#endif
