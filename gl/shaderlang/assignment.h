#ifndef QOR_GL_SHADERLANG_ASSIGNMENT_H_
#define QOR_GL_SHADERLANG_ASSIGNMENT_H_

#include "gl/shaderlang/binaryexpression.h"

namespace Qor::GL::ProgramSyntax {

class Assignment : public BinaryExpression {
public:
    Assignment() = default;
    Assignment(const Assignment &) = default;

    Assignment *clone() const override { return new Assignment(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // The right side reads the assigned variable, or the operator is a compound one.
    bool self_referencing = false;
    // Filled by name resolution; not owned.
    VariableDeclaration *target_declaration = nullptr;
};

} // namespace Qor::GL::ProgramSyntax

#endif
