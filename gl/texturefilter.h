#ifndef QOR_GL_TEXTUREFILTER_H_
#define QOR_GL_TEXTUREFILTER_H_

#include <cstdint>

namespace Qor {
class LexicalConverter;
}

namespace Qor::GL {

// A texture's minification or magnification filter, held as its GL value.
enum TextureFilter : std::uint32_t {
    NEAREST = 0x2600,
    LINEAR = 0x2601,
    NEAREST_MIPMAP_NEAREST = 0x2700,
    NEAREST_MIPMAP_LINEAR = 0x2702,
    LINEAR_MIPMAP_NEAREST = 0x2701,
    LINEAR_MIPMAP_LINEAR = 0x2703,
};

// Whether the filter samples mipmap levels.
bool is_mipmapped(TextureFilter filter);

// Reads the member names.
void operator>>(const LexicalConverter &conv, TextureFilter &filter);

} // namespace Qor::GL

#endif
