/*
 * A use of a variable by name in the shader syntax tree; clone() copies the declaration pointer as
 * it is, so a copied reference points to the original tree's declaration until names are resolved
 * again.
 */
#ifndef QOR_GL_SHADERLANG_VARIABLEREFERENCE_H_
#define QOR_GL_SHADERLANG_VARIABLEREFERENCE_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class VariableReference : public Expression {
public:
    VariableReference() = default;
    VariableReference(const VariableReference &) = default;

    VariableReference *clone() const override { return new VariableReference(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::string name;
    // Filled by name resolution; not owned.
    VariableDeclaration *declaration = nullptr;
};

} // namespace Qor::GL::ProgramSyntax

#endif
