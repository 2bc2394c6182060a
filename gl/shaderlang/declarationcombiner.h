#ifndef QOR_GL_SHADERLANG_DECLARATIONCOMBINER_H_
#define QOR_GL_SHADERLANG_DECLARATIONCOMBINER_H_

#include "gl/shaderlang/blockmodifier.h"

#include <map>
#include <string>
#include <vector>

namespace Qor::GL {

// Lets a later top-level declaration refine an earlier one of the same name, so that a module
// can give an imported uniform a layout or an initializer or replace an imported function's
// body (an overload with other parameter types is another function). Run once for each stage
// appended to a merged module; nested blocks are left alone.
class ProgramCompiler::DeclarationCombiner : public ProgramCompiler::BlockModifier {
public:
    using BlockModifier::visit;

    void visit(ProgramSyntax::Block &block) override;
    void visit(ProgramSyntax::FunctionDeclaration &function) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;

private:
    bool toplevel = true;
    // By signature.
    std::map<std::string, std::vector<ProgramSyntax::FunctionDeclaration *>> functions;
    std::map<std::string, ProgramSyntax::VariableDeclaration *> variables;
};

} // namespace Qor::GL

#endif
