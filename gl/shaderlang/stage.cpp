/*
 * Constructs a Stage from its stage type alone.
 */
#include "gl/shaderlang/stage.h"

namespace Qor::GL::ProgramSyntax {

Stage::Stage(StageType stage_type)
    : type(stage_type)
{}

} // namespace Qor::GL::ProgramSyntax
