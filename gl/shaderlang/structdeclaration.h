/*
 * Holds a struct definition as a named block of members and passes itself to a visitor's matching
 * overload.
 */
#ifndef QOR_GL_SHADERLANG_STRUCTDECLARATION_H_
#define QOR_GL_SHADERLANG_STRUCTDECLARATION_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class StructDeclaration : public Statement {
public:
    // A new struct's member block starts out braced, which a dump shows as {...} instead of <...>.
    StructDeclaration() { members.use_braces = true; }
    StructDeclaration(const StructDeclaration &) = default;

    StructDeclaration *clone() const override { return new StructDeclaration(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::string name;
    Block members;
};

} // namespace Qor::GL::ProgramSyntax

#endif
