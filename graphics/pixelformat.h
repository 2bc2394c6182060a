#ifndef QOR_GRAPHICS_PIXELFORMAT_H_
#define QOR_GRAPHICS_PIXELFORMAT_H_

#include <cstdint>

namespace Qor::Graphics {

// The layout of one pixel of an Image; every channel is one unsigned byte.
enum PixelFormat : std::uint32_t {
    COLOR_INDEX = 0,     // one palette index; the palette is not kept
    LUMINANCE = 1,       // grey
    LUMINANCE_ALPHA = 2, // grey, alpha
    RGB = 3,
    RGBA = 4,
    RGBX = 5, // red, green, blue, one filler byte
    BGR = 6,
    BGRA = 7,
    BGRX = 8, // blue, green, red, one filler byte
};

} // namespace Qor::Graphics

#endif
