#ifndef QOR_GL_SHADERLANG_PASSTHROUGH_H_
#define QOR_GL_SHADERLANG_PASSTHROUGH_H_

#include "gl/shaderlang/expression.h"
#include "gl/shaderlang/nodeptr.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

namespace Qor::GL::ProgramSyntax {

// Forwards every input of the stage to the next stage.
class Passthrough : public Statement {
public:
    Passthrough() = default;
    Passthrough(const Passthrough &other)
        : Statement(other)
        , subscript(other.subscript.clone())
    {}

    Passthrough *clone() const override { return new Passthrough(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // The vertex index in the geometry stage, else null.
    NodePtr<Expression> subscript;
};

} // namespace Qor::GL::ProgramSyntax

#endif
