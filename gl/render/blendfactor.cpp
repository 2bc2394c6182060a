/*
 * Converts blend factors to and from text through one table, which the printing operator searches
 * by value and the parsing operator hands to parse_enum_text().
 */
#include "gl/render/blendfactor.h"

#include "gl/enumtext.h"

#include <array>

namespace Qor::GL {

namespace {

// A factor added to the enum needs a row here, and a larger array size, before it prints by name
// or can be parsed.
constexpr std::array<EnumText<BlendFactor>, 14> names{{
    {"ZERO", ZERO},
    {"ONE", ONE},
    {"SRC_COLOR", SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", ONE_MINUS_SRC_COLOR},
    {"SRC_ALPHA", SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", ONE_MINUS_DST_ALPHA},
    {"DST_COLOR", DST_COLOR},
    {"ONE_MINUS_DST_COLOR", ONE_MINUS_DST_COLOR},
    {"CONSTANT_COLOR", CONSTANT_COLOR},
    {"ONE_MINUS_CONSTANT_COLOR", ONE_MINUS_CONSTANT_COLOR},
    {"CONSTANT_ALPHA", CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", ONE_MINUS_CONSTANT_ALPHA},
}};

} // namespace

void operator<<(LexicalConverter &conv, BlendFactor factor)
{
    for (const auto &entry : names)
        if (entry.value == factor) {
            conv.result(entry.text);
            return;
        }
    // This form is for display only, as the parser takes just the names in the table.
    conv.result(format("BlendFactor(%#x)", static_cast<unsigned>(factor)));
}

void operator>>(const LexicalConverter &conv, BlendFactor &factor)
{
    factor = parse_enum_text<BlendFactor>(conv, names, "BlendFactor");
}

} // namespace Qor::GL
