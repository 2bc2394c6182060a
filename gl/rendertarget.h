#ifndef QOR_GL_RENDERTARGET_H_
#define QOR_GL_RENDERTARGET_H_

#include "core/noncopyable.h"
#include "gl/framebuffer.h"
#include "gl/rendertargetformat.h"
#include "gl/texture.h"

#include <memory>
#include <vector>

namespace Qor::GL {

class Renderbuffer;
class Texture2D;

// An off-screen framebuffer with one image per output of its format: textures, or
// multisampled renderbuffers when it has samples.
class RenderTarget : private NonCopyable {
public:
    RenderTarget(unsigned width, unsigned height, const RenderTargetFormat &format);
    RenderTarget(unsigned width, unsigned height, unsigned samples,
                 const RenderTargetFormat &format);
    ~RenderTarget();

    // The longest side of a target that GL draws into whole: the least of its largest texture,
    // renderbuffer and viewport. Targets beyond its largest texture are refused as their
    // texture refuses them (std::invalid_argument "Texture2D::storage").
    static unsigned get_max_side();

    Framebuffer &get_framebuffer() { return framebuffer_; }
    const RenderTargetFormat &get_format() const { return format_; }
    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }
    unsigned get_samples() const { return samples_; }

    // The texture of the output at index; a multisampled target has none.
    const Texture2D &get_target_texture(unsigned index) const;
    // key_error when the format has no output of that kind.
    const Texture2D &get_target_texture(RenderOutput output) const;
    // Nothing for a multisampled target.
    void set_texture_filter(TextureFilter filter);
    // Copies colour and depth of a target of the same size, resolving its samples.
    void blit_from(const RenderTarget &other);

private:
    unsigned width_;
    unsigned height_;
    unsigned samples_;
    RenderTargetFormat format_;
    std::vector<std::unique_ptr<Texture2D>> textures_;
    std::vector<std::unique_ptr<Renderbuffer>> renderbuffers_;
    Framebuffer framebuffer_;
};

} // namespace Qor::GL

#endif
