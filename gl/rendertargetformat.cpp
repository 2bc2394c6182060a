/*
 * Builds a render target's list of outputs through overloaded commas, which group from left to
 * right. An output is appended, while a pixel format rewrites the code of the output before it.
 * Both operators work on a copy, so a format can serve as the start of several others.
 */
#include "gl/rendertargetformat.h"

#include "gl/extensions/invalid_operation.h"

#include <stdexcept>

namespace Qor::GL {

namespace {

// Maps bytes per component to two bits: 0 for an unsized format, 1 and 2 as they are, and 4 to 3.
unsigned colour_size_code(PixelFormat format)
{
    const PixelFormat unsized = get_unsized_pixelformat(format);
    if (unsized != RED && unsized != RG && unsized != RGB && unsized != RGBA)
        throw std::invalid_argument("RenderTargetformat::operator,");
    const unsigned bytes = get_component_size(format);
    return bytes == 4 ? 3 : bytes;
}

// Depth sizes 2, 3 and 4 become 1, 2 and 3; an unsized format stays 0.
unsigned depth_size_code(PixelFormat format)
{
    if (get_unsized_pixelformat(format) != DEPTH_COMPONENT)
        throw std::invalid_argument("RenderTargetformat::operator,");
    const unsigned bytes = get_component_size(format);
    return bytes ? bytes - 1 : 0;
}

} // namespace

RenderTargetFormat::RenderTargetFormat(RenderOutput output)
    : count_(1)
{
    outputs_[0] = output;
}

RenderTargetFormat RenderTargetFormat::operator,(RenderOutput output) const
{
    if (count_ >= max_outputs)
        throw invalid_operation("RenderTargetFormat::operator,");
    RenderTargetFormat result = *this;
    result.outputs_[result.count_++] = output;
    return result;
}

RenderTargetFormat RenderTargetFormat::operator,(PixelFormat format) const
{
    if (empty())
        throw invalid_operation("RenderTargetFormat::operator,");
    const RenderOutput last = outputs_[count_ - 1];
    const unsigned size_code =
        is_depth_output(last) ? depth_size_code(format) : colour_size_code(format);
    // The high four bits keep the output's kind. RGBA16F on a colour output gives 2 << 2 | 3,
    // which is 0x0B.
    const unsigned code = (last & 0xF0u) | (size_code << 2) | (get_component_count(format) - 1);
    RenderTargetFormat result = *this;
    result.outputs_[count_ - 1] = static_cast<RenderOutput>(code);
    return result;
}

int RenderTargetFormat::index(RenderOutput output) const
{
    // Kinds are compared, so outputs that differ just in size or component count match.
    for (unsigned i = 0; i < count_; ++i)
        if (get_output_kind(outputs_[i]) == get_output_kind(output))
            return static_cast<int>(i);
    return -1;
}

} // namespace Qor::GL
