#ifndef QOR_GL_SHADERLANG_MEMBERACCESS_H_
#define QOR_GL_SHADERLANG_MEMBERACCESS_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// A struct member or a vector swizzle.
class MemberAccess : public Expression {
public:
    MemberAccess() = default;
    MemberAccess(const MemberAccess &other)
        : Expression(other)
        , left(other.left.clone())
        , member(other.member)
        , declaration(other.declaration)
    {}

    MemberAccess *clone() const override { return new MemberAccess(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodePtr<Expression> left;
    std::string member;
    // The struct member, filled by name resolution; not owned.
    VariableDeclaration *declaration = nullptr;
};

} // namespace Qor::GL::ProgramSyntax

#endif
