#ifndef QOR_GL_SHADERLANG_INTERFACELAYOUT_H_
#define QOR_GL_SHADERLANG_INTERFACELAYOUT_H_

#include "gl/shaderlang/layout.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// Default layout qualifiers for every in, out or uniform declaration after it.
class InterfaceLayout : public Statement {
public:
    InterfaceLayout() = default;
    InterfaceLayout(const InterfaceLayout &) = default;

    InterfaceLayout *clone() const override { return new InterfaceLayout(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::string interface;
    Layout layout;
};

} // namespace Qor::GL::ProgramSyntax

#endif
