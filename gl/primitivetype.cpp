/*
 * Reads primitive type names through a table and demands the legacy extension for the types that
 * need it.
 */
#include "gl/primitivetype.h"

#include "gl/enumtext.h"
#include "gl/extensions/qor_legacy_features.h"
#include "gl/extensions/require.h"

#include <array>

namespace Qor::GL {

namespace {

constexpr std::array<EnumText<PrimitiveType>, 9> names{{
    {"POINTS", POINTS},
    {"LINES", LINES},
    {"LINE_LOOP", LINE_LOOP},
    {"LINE_STRIP", LINE_STRIP},
    {"TRIANGLES", TRIANGLES},
    {"TRIANGLE_STRIP", TRIANGLE_STRIP},
    {"TRIANGLE_FAN", TRIANGLE_FAN},
    {"QUADS", QUADS},
    {"QUAD_STRIP", QUAD_STRIP},
}};

} // namespace

void operator>>(const LexicalConverter &conv, PrimitiveType &type)
{
    type = parse_enum_text<PrimitiveType>(conv, names, "PrimitiveType");
}

void require_primitive_type(PrimitiveType type)
{
    if (type == QUADS || type == QUAD_STRIP) {
        // As a local static this is constructed at the first quad type; if that throws, the next
        // such call tries again.
        static Require legacy(QOR_legacy_features);
    }
}

} // namespace Qor::GL
