/*
 * Saves the current stage pointer before the walk and restores it on return or exception, so apply
 * can nest.
 */
#include "gl/shaderlang/visitor.h"

namespace Qor::GL {

void ProgramCompiler::Visitor::apply(ProgramSyntax::Stage &target)
{
    struct Restore {
        ProgramSyntax::Stage *&current;
        ProgramSyntax::Stage *previous;
        ~Restore() { current = previous; }
    } restore{stage, stage};
    stage = &target;
    target.content.visit(*this);
}

} // namespace Qor::GL
