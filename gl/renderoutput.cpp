/*
 * Unpacks the one-byte code of a render output into its kind and pixel format.
 */
#include "gl/renderoutput.h"

namespace Qor::GL {

bool is_depth_output(RenderOutput output)
{
    return output >= 0xC0;
}

unsigned get_output_kind(RenderOutput output)
{
    return output >> 4;
}

PixelFormat get_output_pixelformat(RenderOutput output)
{
    const unsigned size = (output >> 2) & 3;
    // Depth size codes 1, 2 and 3 become 2, 3 and 4 bytes: 0xCC has code 3, hence 32 bits.
    if (is_depth_output(output))
        return size ? get_sized_pixelformat(DEPTH_COMPONENT, size + 1) : DEPTH_COMPONENT;
    static constexpr PixelFormat bases[] = {RED, RG, RGB, RGBA};
    static constexpr unsigned bytes[] = {0, 1, 2, 4};
    const PixelFormat base = bases[output & 3];
    return size ? get_sized_pixelformat(base, bytes[size]) : base;
}

} // namespace Qor::GL
