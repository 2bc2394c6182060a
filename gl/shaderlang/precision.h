/*
 * Defines the syntax tree node for a default precision statement, which a pass such as
 * PrecisionRemover receives through visit.
 */
#ifndef QOR_GL_SHADERLANG_PRECISION_H_
#define QOR_GL_SHADERLANG_PRECISION_H_

#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

// A default precision for a built-in type.
class Precision : public Statement {
public:
    Precision() = default;
    // Copying the members suffices, as the node adds two strings and no child nodes.
    Precision(const Precision &) = default;

    Precision *clone() const override { return new Precision(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    std::string precision;
    std::string type;
};

} // namespace Qor::GL::ProgramSyntax

#endif
