/*
 * Flags precision statements through remove_node and blanks the qualifier of declarations before
 * passing them on to the base visitor.
 */
#include "gl/shaderlang/precisionremover.h"

#include "gl/shaderlang/variabledeclaration.h"

namespace Qor::GL {

using namespace ProgramSyntax;

void ProgramCompiler::PrecisionRemover::visit(Precision &)
{
    remove_node = true;
}

void ProgramCompiler::PrecisionRemover::visit(VariableDeclaration &variable)
{
    variable.precision.clear();
    BlockModifier::visit(variable);
}

} // namespace Qor::GL
