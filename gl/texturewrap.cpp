/*
 * Reads a texture wrap mode from its name by looking it up in a table that needs a row for each
 * mode.
 */
#include "gl/texturewrap.h"

#include "gl/enumtext.h"

namespace Qor::GL {

namespace {

constexpr EnumText<TextureWrap> wrap_texts[] = {
    {"REPEAT", REPEAT},
    {"CLAMP_TO_EDGE", CLAMP_TO_EDGE},
    {"MIRRORED_REPEAT", MIRRORED_REPEAT},
};

} // namespace

void operator>>(const LexicalConverter &conv, TextureWrap &wrap)
{
    wrap = parse_enum_text<TextureWrap>(conv, wrap_texts, "TextureWrap");
}

} // namespace Qor::GL
