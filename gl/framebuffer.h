#ifndef QOR_GL_FRAMEBUFFER_H_
#define QOR_GL_FRAMEBUFFER_H_

#include "core/noncopyable.h"
#include "gl/framebufferattachment.h"
#include "gl/texturecubeface.h"

#include <GL/gl.h>

#include <vector>

namespace Qor::GL {

class Renderbuffer;
class Texture;
class Texture2D;
class Texture3D;
class TextureCube;

// A GL framebuffer object, or the window's own framebuffer (name 0). It keeps its attachments,
// derives its size and draw buffers from them, and applies its own viewport whenever it is
// bound. Without direct state access, changes to a framebuffer that is not bound wait until it
// is bound next.
class Framebuffer : private NonCopyable {
public:
    // One attachment point and what is attached there (type 0: nothing).
    struct Attachment {
        FramebufferAttachment attachment;
        GLenum type = 0;
        // What is attached (by type); not owned, and must outlive the attachment.
        Renderbuffer *renderbuffer = nullptr;
        Texture *texture = nullptr;
        unsigned level = 0;
        // The z slice, array layer or cube face index.
        unsigned layer = 0;

        explicit Attachment(FramebufferAttachment point)
            : attachment(point)
        {
        }
        void set(Renderbuffer &renderbuffer);
        void set(Texture &texture, unsigned level, unsigned layer);
        void clear();
    };

    Framebuffer();
    // Wraps the system framebuffer; any id but 0 is refused.
    explicit Framebuffer(unsigned id);
    ~Framebuffer();

    static Framebuffer &system();
    // The bound framebuffer; the system framebuffer until another one is bound.
    static Framebuffer *current();
    void bind();
    static void unbind();

    unsigned get_id() const { return id_; }
    unsigned get_width() const { return width_; }
    unsigned get_height() const { return height_; }
    const std::vector<Attachment> &get_attachments() const { return attachments_; }

    // The attached object must outlive its attachment. Texture levels get storage when the
    // attachment reaches GL. std::out_of_range for a colour point beyond GL's draw buffers, or
    // for a point past the 32 that a framebuffer keeps.
    void attach(FramebufferAttachment point, Renderbuffer &renderbuffer);
    void attach(FramebufferAttachment point, Texture2D &texture, unsigned level);
    // One z slice of a volume or one layer of a 2D array.
    void attach(FramebufferAttachment point, Texture3D &texture, unsigned layer, unsigned level);
    void attach(FramebufferAttachment point, TextureCube &texture, TextureCubeFace face,
                unsigned level);
    void detach(FramebufferAttachment point);

    void viewport(int x, int y, unsigned width, unsigned height);
    void reset_viewport();
    // x, y, width, height.
    const int *get_viewport() const { return viewport_; }

    // glClear with this framebuffer bound for the call.
    void clear(unsigned mask);
    GLenum check_status();
    // Throws framebuffer_incomplete unless GL reports the framebuffer complete.
    void require_complete();

    void blit_from(const Framebuffer &other, int sx0, int sy0, int sx1, int sy1, int dx0, int dy0,
                   int dx1, int dy1, unsigned mask, bool filter);
    void blit_from(const Framebuffer &other, int sx, int sy, unsigned width, unsigned height, int dx,
                   int dy, unsigned mask);
    // The whole of other onto the whole of this one, scaled.
    void blit_from(const Framebuffer &other, unsigned mask, bool filter);

private:
    class TemporaryBind;

    Attachment &find_or_add(FramebufferAttachment point, const char *operation);
    void changed(const Attachment &entry);
    void update(unsigned mask);
    // Sends the entries of mask and the draw buffers; the framebuffer must be bound unless
    // direct state access is used.
    void send(unsigned mask) const;
    void send_entry(const Attachment &entry) const;
    // Sends the pending changes; they stay pending when sending throws.
    void send_pending() const;
    void send_draw_buffers() const;
    // Without direct state access: binds it and sends its pending changes, if any.
    void flush_pending() const;
    void update_size();
    void set_size_from(const Attachment &entry);

    unsigned id_ = 0;
    std::vector<Attachment> attachments_;
    unsigned width_ = 0;
    unsigned height_ = 0;
    int viewport_[4] = {0, 0, 0, 0};
    // Bit i: entry i changed and is not in GL yet.
    mutable unsigned dirty_ = 0;
};

} // namespace Qor::GL

#endif
