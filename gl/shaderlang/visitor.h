#ifndef QOR_GL_SHADERLANG_VISITOR_H_
#define QOR_GL_SHADERLANG_VISITOR_H_

#include "gl/shaderlang/programcompiler.h"
#include "gl/shaderlang/traversingvisitor.h"

namespace Qor::GL {

// The base of every pass over one stage.
class ProgramCompiler::Visitor : public ProgramSyntax::TraversingVisitor {
public:
    using TraversingVisitor::visit;

    // Walks the stage's content with stage pointing at it.
    virtual void apply(ProgramSyntax::Stage &target);

protected:
    // Null outside apply.
    ProgramSyntax::Stage *stage = nullptr;
};

} // namespace Qor::GL

#endif
