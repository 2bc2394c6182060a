/*
 * Reads a winding from text through a table of names, handing the type's name to the parser for
 * its errors.
 */
#include "gl/render/facewinding.h"

#include "gl/enumtext.h"

#include <array>

namespace Qor::GL {

namespace {

constexpr std::array<EnumText<FaceWinding>, 2> names{{
    {"CLOCKWISE", CLOCKWISE},
    {"COUNTERCLOCKWISE", COUNTERCLOCKWISE},
}};

} // namespace

void operator>>(const LexicalConverter &conv, FaceWinding &winding)
{
    winding = parse_enum_text<FaceWinding>(conv, names, "FaceWinding");
}

} // namespace Qor::GL
