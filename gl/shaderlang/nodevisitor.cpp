/*
 * Handles an assignment as a plain binary expression unless a visitor overrides this overload.
 */
#include "gl/shaderlang/nodevisitor.h"

#include "gl/shaderlang/assignment.h"

namespace Qor::GL::ProgramSyntax {

void NodeVisitor::visit(Assignment &assignment)
{
    // Without the cast this would call itself forever.
    visit(static_cast<BinaryExpression &>(assignment));
}

} // namespace Qor::GL::ProgramSyntax
