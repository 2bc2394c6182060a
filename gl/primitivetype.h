#ifndef QOR_GL_PRIMITIVETYPE_H_
#define QOR_GL_PRIMITIVETYPE_H_

#include "strings/lexicalconverter.h"

#include <cstdint>

namespace Qor::GL {

// The GL primitive modes, as their GL values.
enum PrimitiveType : std::uint32_t {
    POINTS = 0,
    LINES = 1,
    LINE_LOOP = 2,
    LINE_STRIP = 3,
    TRIANGLES = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
    QUADS = 7,
    QUAD_STRIP = 8,
};

// Exactly the upper-case names; lexical_error otherwise.
void operator>>(const LexicalConverter &conv, PrimitiveType &type);

// Quads need the fixed-function features (unsupported_extension); the other types need nothing.
void require_primitive_type(PrimitiveType type);

} // namespace Qor::GL

#endif
