/*
 * Syntax tree node for an import statement: visit hands it to the visitor under its own type, and
 * clone returns a heap copy that the caller must own.
 */
#ifndef QOR_GL_SHADERLANG_IMPORT_H_
#define QOR_GL_SHADERLANG_IMPORT_H_

#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class Import : public Statement {
public:
    Import() = default;
    Import(const Import &) = default;

    Import *clone() const override { return new Import(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // The module name, without ".glsl".
    std::string module;
};

} // namespace Qor::GL::ProgramSyntax

#endif
