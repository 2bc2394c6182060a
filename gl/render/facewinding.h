#ifndef QOR_GL_RENDER_FACEWINDING_H_
#define QOR_GL_RENDER_FACEWINDING_H_

#include "strings/lexicalconverter.h"

namespace Qor::GL {

// The winding of front faces, held as its GL value.
enum FaceWinding {
    CLOCKWISE = 0x0900,
    COUNTERCLOCKWISE = 0x0901,
};

// Exactly "CLOCKWISE" or "COUNTERCLOCKWISE"; lexical_error otherwise.
void operator>>(const LexicalConverter &conv, FaceWinding &winding);

} // namespace Qor::GL

#endif
