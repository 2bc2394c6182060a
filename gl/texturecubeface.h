#ifndef QOR_GL_TEXTURECUBEFACE_H_
#define QOR_GL_TEXTURECUBEFACE_H_

#include <GL/gl.h>

namespace Qor {
class LexicalConverter;
}

namespace Qor::GL {

// A face of a cube map, held as its GL value; face index n is POSITIVE_X + n.
enum TextureCubeFace : GLenum {
    POSITIVE_X = 0x8515,
    NEGATIVE_X = 0x8516,
    POSITIVE_Y = 0x8517,
    NEGATIVE_Y = 0x8518,
    POSITIVE_Z = 0x8519,
    NEGATIVE_Z = 0x851A,
};

// Reads the member names.
void operator>>(const LexicalConverter &conv, TextureCubeFace &face);

} // namespace Qor::GL

#endif
