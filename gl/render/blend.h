#ifndef QOR_GL_RENDER_BLEND_H_
#define QOR_GL_RENDER_BLEND_H_

#include "gl/bindable.h"
#include "gl/render/blendequation.h"
#include "gl/render/blendfactor.h"

namespace Qor::GL {

// Colour blending. Binding makes the instance current and issues its GL calls unless it already
// is current: identity decides, not the values, so changes to the current blend show only after
// another blend or unbind intervened.
class Blend : public Bindable<Blend> {
public:
    // Blending on, writing the source unchanged.
    Blend();
    Blend(BlendFactor src, BlendFactor dst);
    // MIN and MAX need GL_EXT_blend_minmax, the subtractions GL_EXT_blend_subtract:
    // unsupported_extension otherwise.
    Blend(BlendEquation eq, BlendFactor src, BlendFactor dst);
    Blend(const Blend &) = default;
    Blend &operator=(const Blend &) = default;
    // Unbinds when current.
    ~Blend();

    // Shared presets, unbound at exit when still current.
    static const Blend &alpha();
    static const Blend &additive();
    static const Blend &additive_alpha();

    void bind() const;
    static void unbind();

    BlendEquation get_equation() const { return eq_; }
    BlendFactor get_src_factor() const { return src_factor_; }
    BlendFactor get_dst_factor() const { return dst_factor_; }

private:
    BlendEquation eq_ = FUNC_ADD;
    BlendFactor src_factor_ = ONE;
    BlendFactor dst_factor_ = ZERO;
};

} // namespace Qor::GL

#endif
