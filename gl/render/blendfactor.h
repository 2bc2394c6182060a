#ifndef QOR_GL_RENDER_BLENDFACTOR_H_
#define QOR_GL_RENDER_BLENDFACTOR_H_

#include "strings/lexicalconverter.h"

namespace Qor::GL {

// The blend factors, held as their GL values.
enum BlendFactor {
    ZERO = 0,
    ONE = 1,
    SRC_COLOR = 0x0300,
    ONE_MINUS_SRC_COLOR = 0x0301,
    SRC_ALPHA = 0x0302,
    ONE_MINUS_SRC_ALPHA = 0x0303,
    DST_ALPHA = 0x0304,
    ONE_MINUS_DST_ALPHA = 0x0305,
    DST_COLOR = 0x0306,
    ONE_MINUS_DST_COLOR = 0x0307,
    CONSTANT_COLOR = 0x8001,
    ONE_MINUS_CONSTANT_COLOR = 0x8002,
    CONSTANT_ALPHA = 0x8003,
    ONE_MINUS_CONSTANT_ALPHA = 0x8004,
};

// The upper-case names; other values print as "BlendFactor(0x...)".
void operator<<(LexicalConverter &conv, BlendFactor factor);
// Exactly the upper-case names; lexical_error otherwise.
void operator>>(const LexicalConverter &conv, BlendFactor &factor);

} // namespace Qor::GL

#endif
