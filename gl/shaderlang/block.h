#ifndef QOR_GL_SHADERLANG_BLOCK_H_
#define QOR_GL_SHADERLANG_BLOCK_H_

#include "gl/shaderlang/nodelist.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <map>
#include <string>

namespace Qor::GL::ProgramSyntax {

// A list of statements. A copy clones the statements but keeps the name maps pointing into the
// copied tree until names are resolved again.
class Block : public Node {
public:
    Block() = default;
    Block(const Block &) = default;

    Block *clone() const override { return new Block(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    NodeList<Statement> body;
    bool use_braces = false;
    std::map<std::string, StructDeclaration *> types;
    std::map<std::string, VariableDeclaration *> variables;
};

} // namespace Qor::GL::ProgramSyntax

#endif
