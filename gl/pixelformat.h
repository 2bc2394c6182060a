#ifndef QOR_GL_PIXELFORMAT_H_
#define QOR_GL_PIXELFORMAT_H_

#include "graphics/pixelformat.h"

#include <cstdint>

namespace Qor {
class LexicalConverter;
}

namespace Qor::GL {

// A format or internal format of pixels, held as its GL value so that it can be handed to GL
// unchanged. Only the unsized members have a text form.
enum PixelFormat : std::uint32_t {
    STENCIL_INDEX = 0x1901,
    DEPTH_COMPONENT = 0x1902,
    RED = 0x1903,
    RG = 0x8227,
    RGB = 0x1907,
    RGBA = 0x1908,
    BGR = 0x80E0,
    BGRA = 0x80E1,
    SRGB = 0x8C40,
    SRGB_ALPHA = 0x8C42,
    LUMINANCE = 0x1909,
    LUMINANCE_ALPHA = 0x190A,
    SLUMINANCE = 0x8C46,
    SLUMINANCE_ALPHA = 0x8C44,

    DEPTH_COMPONENT16 = 0x81A5,
    DEPTH_COMPONENT24 = 0x81A6,
    DEPTH_COMPONENT32 = 0x81A7,
    DEPTH_COMPONENT32F = 0x8CAC,
    R8 = 0x8229,
    R16F = 0x822D,
    R32F = 0x822E,
    RG8 = 0x822B,
    RG16F = 0x822F,
    RG32F = 0x8230,
    RGB8 = 0x8051,
    RGB16F = 0x881B,
    RGB32F = 0x8815,
    RGBA8 = 0x8058,
    RGBA16F = 0x881A,
    RGBA32F = 0x8814,
    SRGB8 = 0x8C41,
    SRGB8_ALPHA8 = 0x8C43,
    LUMINANCE8 = 0x8040,
    LUMINANCE8_ALPHA8 = 0x8045,
    SLUMINANCE8 = 0x8C47,
    SLUMINANCE8_ALPHA8 = 0x8C45,
    // sRGB red and red-green: the storage of sRGB grey where GL has no luminance formats.
    SR8 = 0x8FBD,
    SRG8 = 0x8FBE,
};

// The client format of an image's pixels; invalid_argument for a palette image.
PixelFormat pixelformat_from_graphics(Graphics::PixelFormat format);
// The internal format chosen for an image: filler bytes and blue-first orders dropped.
PixelFormat storage_pixelformat_from_graphics(Graphics::PixelFormat format, bool srgb);

PixelFormat get_unsized_pixelformat(PixelFormat format);
// The unsized form without sRGB.
PixelFormat get_base_pixelformat(PixelFormat format);
PixelFormat get_srgb_pixelformat(PixelFormat format);
// The sized form with components of size bytes; invalid_argument where there is none.
PixelFormat get_sized_pixelformat(PixelFormat format, unsigned size);
// The sized form storage gets where GL requires one: 1-byte components, 4-byte depth.
PixelFormat get_default_sized_pixelformat(PixelFormat format);
unsigned get_component_count(PixelFormat format);
// Bytes per component; 0 for an unsized format.
unsigned get_component_size(PixelFormat format);
unsigned get_pixel_size(PixelFormat format);

// Throws unsupported_extension when the GL cannot store textures of the format.
void require_pixelformat(PixelFormat format);

// Reads the text forms of the unsized members.
void operator>>(const LexicalConverter &conv, PixelFormat &format);

} // namespace Qor::GL

#endif
