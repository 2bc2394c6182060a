#ifndef QOR_GL_RENDERTARGETFORMAT_H_
#define QOR_GL_RENDERTARGETFORMAT_H_

#include "gl/pixelformat.h"
#include "gl/renderoutput.h"

#include <cstdint>

namespace Qor::GL {

// The outputs of a render target, in order, written as one expression:
// (RenderTargetFormat(OUTPUT_COLOR), RGBA16F, OUTPUT_DEPTH) is a 16-bit float RGBA colour
// output and a 32-bit depth output. A pixel format refines the output before it.
class RenderTargetFormat {
public:
    static constexpr unsigned max_outputs = 7;

    RenderTargetFormat() = default;
    RenderTargetFormat(RenderOutput output);

    RenderTargetFormat operator,(RenderOutput output) const;
    RenderTargetFormat operator,(PixelFormat format) const;

    bool empty() const { return count_ == 0; }
    unsigned size() const { return count_; }
    const RenderOutput *begin() const { return outputs_; }
    const RenderOutput *end() const { return outputs_ + count_; }

    // The position of the first output of the same kind; -1 when there is none.
    int index(RenderOutput output) const;

private:
    std::uint8_t count_ = 0;
    RenderOutput outputs_[max_outputs] = {};
};

} // namespace Qor::GL

#endif
