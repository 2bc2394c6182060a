#ifndef QOR_GL_PREDICATE_H_
#define QOR_GL_PREDICATE_H_

#include "strings/lexicalconverter.h"

namespace Qor::GL {

// The depth and stencil comparison functions, held as their GL values.
enum Predicate {
    NEVER = 0x0200,
    LESS = 0x0201,
    EQUAL = 0x0202,
    LEQUAL = 0x0203,
    GREATER = 0x0204,
    NOTEQUAL = 0x0205,
    GEQUAL = 0x0206,
    ALWAYS = 0x0207,
};

// The upper-case names; other values print as "Predicate(0x...)".
void operator<<(LexicalConverter &conv, Predicate predicate);
// Exactly the upper-case names; lexical_error otherwise.
void operator>>(const LexicalConverter &conv, Predicate &predicate);

} // namespace Qor::GL

#endif
