/*
 * Reads texture filters from their names through a lookup table and tells which of them use mipmap
 * levels.
 */
#include "gl/texturefilter.h"

#include "gl/enumtext.h"

namespace Qor::GL {

namespace {

// Nothing ties this table to the enum at compile time, so a new filter needs its own row here, and
// a mipmapped one must also be added to is_mipmapped.
constexpr EnumText<TextureFilter> filter_texts[] = {
    {"NEAREST", NEAREST},
    {"LINEAR", LINEAR},
    {"NEAREST_MIPMAP_NEAREST", NEAREST_MIPMAP_NEAREST},
    {"NEAREST_MIPMAP_LINEAR", NEAREST_MIPMAP_LINEAR},
    {"LINEAR_MIPMAP_NEAREST", LINEAR_MIPMAP_NEAREST},
    {"LINEAR_MIPMAP_LINEAR", LINEAR_MIPMAP_LINEAR},
};

} // namespace

bool is_mipmapped(TextureFilter filter)
{
    return filter == NEAREST_MIPMAP_NEAREST || filter == NEAREST_MIPMAP_LINEAR ||
           filter == LINEAR_MIPMAP_NEAREST || filter == LINEAR_MIPMAP_LINEAR;
}

void operator>>(const LexicalConverter &conv, TextureFilter &filter)
{
    filter = parse_enum_text<TextureFilter>(conv, filter_texts, "TextureFilter");
}

} // namespace Qor::GL
