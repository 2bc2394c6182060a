#ifndef QOR_GL_RENDERBUFFER_H_
#define QOR_GL_RENDERBUFFER_H_

#include "core/noncopyable.h"
#include "gl/bindable.h"
#include "gl/pixelformat.h"

namespace Qor::GL {

// A GL renderbuffer: an image that a framebuffer renders into and that is never sampled.
class Renderbuffer : public Bindable<Renderbuffer>, private NonCopyable {
public:
    Renderbuffer();
    ~Renderbuffer();

    void bind() const;
    static void unbind();

    // GL's sample limit, asked once per process; 0 without multisampled renderbuffers.
    static unsigned get_max_samples();

    void storage(PixelFormat format, unsigned width, unsigned height);
    // 0 samples is storage().
    void storage_multisample(unsigned samples, PixelFormat format, unsigned width,
                             unsigned height);

    unsigned get_id() const { return id_; }
    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }

private:
    unsigned id_ = 0;
    unsigned width_ = 0;
    unsigned height_ = 0;
};

} // namespace Qor::GL

#endif
