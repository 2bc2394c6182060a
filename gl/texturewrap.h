#ifndef QOR_GL_TEXTUREWRAP_H_
#define QOR_GL_TEXTUREWRAP_H_

#include <cstdint>

namespace Qor {
class LexicalConverter;
}

namespace Qor::GL {

// How texture coordinates outside 0 to 1 are wrapped, held as the GL value.
enum TextureWrap : std::uint32_t {
    REPEAT = 0x2901,
    CLAMP_TO_EDGE = 0x812F,
    MIRRORED_REPEAT = 0x8370,
};

// Reads the member names.
void operator>>(const LexicalConverter &conv, TextureWrap &wrap);

} // namespace Qor::GL

#endif
