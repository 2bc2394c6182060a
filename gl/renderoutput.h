#ifndef QOR_GL_RENDEROUTPUT_H_
#define QOR_GL_RENDEROUTPUT_H_

#include "gl/pixelformat.h"

#include <cstdint>

namespace Qor::GL {

// One output of a render target in a byte: bits 7-4 the kind (0-11 colour output n,
// 12-15 depth), bits 3-2 the component size code (0 unsized; colour 8 bits, 16-bit float,
// 32-bit float; depth 16, 24, 32 bits), bits 1-0 the component count minus 1.
enum RenderOutput : std::uint8_t {
    OUTPUT_COLOR = 0x03,
    OUTPUT_DEPTH = 0xCC,
};

bool is_depth_output(RenderOutput output);
unsigned get_output_kind(RenderOutput output);
// The pixel format of an output's images.
PixelFormat get_output_pixelformat(RenderOutput output);

} // namespace Qor::GL

#endif
