#ifndef QOR_GL_SHADERLANG_VARIABLEDECLARATION_H_
#define QOR_GL_SHADERLANG_VARIABLEDECLARATION_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// A variable, a struct or block member, or a function parameter.
class VariableDeclaration : public Statement {
public:
    VariableDeclaration() = default;
    VariableDeclaration(const VariableDeclaration &other)
        : Statement(other)
        , constant(other.constant)
        , sampling(other.sampling)
        , interpolation(other.interpolation)
        , interface(other.interface)
        , precision(other.precision)
        , type(other.type)
        , type_declaration(other.type_declaration)
        , name(other.name)
        , array(other.array)
        , array_size(other.array_size.clone())
        , init_expression(other.init_expression.clone())
        , linked_declaration(other.linked_declaration)
        , layout(other.layout.clone())
    {}

    VariableDeclaration *clone() const override { return new VariableDeclaration(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    bool constant = false;
    std::string sampling;
    std::string interpolation;
    // "in", "out", "uniform", "inout" (parameters only) or empty.
    std::string interface;
    std::string precision;
    std::string type;
    // Filled by name resolution when type names a struct; not owned.
    StructDeclaration *type_declaration = nullptr;
    std::string name;
    bool array = false;
    // Null for "[]" and for non-arrays.
    NodePtr<Expression> array_size;
    NodePtr<Expression> init_expression;
    // The declaration on the other side of a stage interface; not owned.
    VariableDeclaration *linked_declaration = nullptr;
    NodePtr<Layout> layout;
};

} // namespace Qor::GL::ProgramSyntax

#endif
