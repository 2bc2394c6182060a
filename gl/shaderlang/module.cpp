/*
 * Builds a module with a SHARED section and no stages yet.
 */
#include "gl/shaderlang/module.h"

namespace Qor::GL::ProgramSyntax {

Module::Module()
    : shared(SHARED)
{}

} // namespace Qor::GL::ProgramSyntax
