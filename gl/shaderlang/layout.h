/*
 * Syntax tree node for a layout qualifier list, kept in order as identifier and value pairs of
 * plain text, so passes can search, erase or convert single entries such as location.
 */
#ifndef QOR_GL_SHADERLANG_LAYOUT_H_
#define QOR_GL_SHADERLANG_LAYOUT_H_

#include "gl/shaderlang/node.h"
#include "gl/shaderlang/nodevisitor.h"

#include <string>
#include <vector>

namespace Qor::GL::ProgramSyntax {

class Layout : public Node {
public:
    struct Qualifier {
        std::string identifier;
        // Empty when the qualifier has no value.
        std::string value;
    };

    Layout() = default;
    Layout(const Layout &) = default;

    Layout *clone() const override { return new Layout(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::vector<Qualifier> qualifiers;
};

} // namespace Qor::GL::ProgramSyntax

#endif
