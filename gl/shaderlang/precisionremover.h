#ifndef QOR_GL_SHADERLANG_PRECISIONREMOVER_H_
#define QOR_GL_SHADERLANG_PRECISIONREMOVER_H_

#include "gl/shaderlang/blockmodifier.h"

namespace Qor::GL {

// Desktop GLSL takes no precision qualifiers: removes the default precision statements and
// clears the qualifier of every declaration, also of parameters and members.
class ProgramCompiler::PrecisionRemover : public ProgramCompiler::BlockModifier {
public:
    using BlockModifier::visit;

    void visit(ProgramSyntax::Precision &precision) override;
    void visit(ProgramSyntax::VariableDeclaration &variable) override;
};

} // namespace Qor::GL

#endif
