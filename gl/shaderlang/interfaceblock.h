#ifndef QOR_GL_SHADERLANG_INTERFACEBLOCK_H_
#define QOR_GL_SHADERLANG_INTERFACEBLOCK_H_

#include "gl/shaderlang/block.h"
#include "gl/shaderlang/nodevisitor.h"
#include "gl/shaderlang/statement.h"

#include <string>

namespace Qor::GL::ProgramSyntax {

class InterfaceBlock : public Statement {
public:
    InterfaceBlock() { members.use_braces = true; }
    InterfaceBlock(const InterfaceBlock &) = default;

    InterfaceBlock *clone() const override { return new InterfaceBlock(*this); }
    void visit(NodeVisitor &visitor) override { visitor.visit(*this); }

    // "in", "out" or "uniform".
    std::string interface;
    std::string name;
    Block members;
    // Empty when the block has no instance.
    std::string instance_name;
    // The instance is declared with "[]".
    bool array = false;
};

} // namespace Qor::GL::ProgramSyntax

#endif
