/*
 * Records what is attached to each framebuffer and brings GL in line with that record. An attach
 * or detach changes the entry, recomputes the size and sets the entry's dirty bit. The bits are
 * sent at once with direct state access or when the framebuffer is current; otherwise they wait
 * for the next bind or blit. Each send ends with the draw buffer list, rebuilt from all entries.
 * The pointer to the bound framebuffer mirrors GL's own binding, and the methods rely on the two
 * agreeing.
 */
#include "gl/framebuffer.h"

#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_draw_buffers.h"
#include "gl/extensions/ext_framebuffer_blit.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/extensions/qor_buffer_control.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/framebuffer_incomplete.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/renderbuffer.h"
#include "gl/texture2d.h"
#include "gl/texture3d.h"
#include "gl/texturecube.h"

#include <algorithm>
#include <stdexcept>

namespace Qor::GL {

namespace {

// Null until a framebuffer is first asked for or bound. bind() skips the GL call when this already
// matches, so code that calls glBindFramebuffer directly must restore the binding or record it
// here.
Framebuffer *bound = nullptr;
// The system framebuffer while it exists.
Framebuffer *system_instance = nullptr;
// Never reset: a function-local static is not built again after its destruction, so system() has
// to throw from then on.
bool system_destroyed = false;

// The dirty mask has one bit per entry.
constexpr std::size_t max_entries = 32;

// GL has 32 colour attachment points.
constexpr GLenum max_colour_points = 32;

bool is_colour_point(FramebufferAttachment point)
{
    // The upper bound is exclusive, since GL's depth attachment value comes directly after colour
    // point 31.
    return point >= COLOR_ATTACHMENT0 && point < COLOR_ATTACHMENT0 + max_colour_points;
}

// Every colour point up to the highest with an entry is in the draw-buffer list, whose length
// GL limits; without draw buffers only the lowest point is named to GL.
bool is_drawable(FramebufferAttachment point)
{
    if (!is_colour_point(point) || (!ARB_draw_buffers && !ARB_direct_state_access))
        return true;
    // Asked once and then kept for the process. With a limit of 8, colour points 0 to 7 pass and 8
    // is refused.
    static const auto max_draw_buffers = static_cast<unsigned>(get_i(GL_MAX_DRAW_BUFFERS));
    return point - COLOR_ATTACHMENT0 < max_draw_buffers;
}

} // namespace

// Binds a framebuffer for one GL call, then the previous one again.
class Framebuffer::TemporaryBind : private NonCopyable {
public:
    explicit TemporaryBind(Framebuffer &framebuffer)
        : previous_(current())
    {
        // A null previous_ tells the destructor that the framebuffer was bound already and nothing
        // needs restoring.
        if (previous_ != &framebuffer)
            framebuffer.bind();
        else
            previous_ = nullptr;
    }
    ~TemporaryBind()
    {
        if (!previous_)
            return;
        // bind() can throw while it sends changes, and an exception that leaves a destructor ends
        // the program.
        try {
            previous_->bind();
        } catch (...) {
            // It is bound again; changes of its own that cannot be sent stay pending.
        }
    }

private:
    Framebuffer *previous_;
};

void Framebuffer::Attachment::set(Renderbuffer &rbuf)
{
    type = GL_RENDERBUFFER;
    renderbuffer = &rbuf;
    texture = nullptr;
    level = 0;
    layer = 0;
}

void Framebuffer::Attachment::set(Texture &tex, unsigned lv, unsigned ly)
{
    // The texture's target becomes the type, by which send_entry and set_size_from choose their
    // downcast. Target and class must therefore agree: a 3D or 2D array target needs a Texture3D.
    type = tex.get_target();
    renderbuffer = nullptr;
    texture = &tex;
    level = lv;
    layer = ly;
}

void Framebuffer::Attachment::clear()
{
    // The entry stays in the list so that the detach can still be sent to GL and the other entries
    // keep their dirty bits. The old pointers are not read while the type is 0.
    type = 0;
}

Framebuffer::Framebuffer()
{
    static Require fbo(EXT_framebuffer_object);
    // The named calls need an existing object, which glCreateFramebuffers makes; glGenFramebuffers
    // only reserves a name that the first bind turns into an object.
    if (ARB_direct_state_access)
        glCreateFramebuffers(1, &id_);
    else
        glGenFramebuffers(1, &id_);
}

Framebuffer::Framebuffer(unsigned id)
{
    if (id != 0)
        throw std::invalid_argument("System framebuffer must have id 0");
    // The size is taken from the viewport at this moment, so a context must be current and its
    // viewport must span the window. Later calls of viewport() do not change this size.
    glGetIntegerv(GL_VIEWPORT, viewport_);
    width_ = static_cast<unsigned>(viewport_[2]);
    height_ = static_cast<unsigned>(viewport_[3]);
}

Framebuffer::~Framebuffer()
{
    if (this == system_instance) {
        // At exit: the context may be gone, and there is nothing to bind instead.
        system_instance = nullptr;
        system_destroyed = true;
        if (bound == this)
            bound = nullptr;
        return;
    }
    if (id_ != 0)
        glDeleteFramebuffers(1, &id_);
    if (bound != this)
        return;
    // GL falls back to framebuffer 0 when the bound one is deleted. The pointer still names this
    // object here, so bind() does its full work and also restores the system viewport.
    if (system_instance) {
        system_instance->bind();
    } else {
        // Creating the system framebuffer here could happen after the context is gone.
        bound = nullptr;
        if (id_ != 0)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

Framebuffer &Framebuffer::system()
{
    if (system_destroyed)
        throw invalid_operation("Framebuffer::system");
    static Framebuffer framebuffer(0);
    system_instance = &framebuffer;
    return framebuffer;
}

Framebuffer *Framebuffer::current()
{
    // No GL call is needed, as a new context starts with framebuffer 0 bound.
    if (!bound)
        bound = &system();
    return bound;
}

void Framebuffer::bind()
{
    if (bound == this) {
        // Changes that an earlier send threw on are tried again.
        send_pending();
        return;
    }
    // Recorded before anything is sent, so that the pointer still matches GL's binding if
    // send_pending() throws.
    bound = this;
    // Without framebuffer objects nothing but the system framebuffer is ever bound.
    if (id_ != 0 || EXT_framebuffer_object)
        glBindFramebuffer(GL_FRAMEBUFFER, id_);
    // The viewport belongs to the context, not to the framebuffer object, so a change of binding
    // has to set it again. It is skipped while the size is zero, as before the first attach.
    if (width_ && height_)
        glViewport(viewport_[0], viewport_[1], static_cast<GLsizei>(viewport_[2]),
                   static_cast<GLsizei>(viewport_[3]));
    send_pending();
}

void Framebuffer::unbind()
{
    system().bind();
}

Framebuffer::Attachment &Framebuffer::find_or_add(FramebufferAttachment point,
                                                  const char *operation)
{
    if (id_ == 0)
        throw invalid_operation(operation);
    for (Attachment &entry : attachments_)
        if (entry.attachment == point)
            return entry;
    // Entries are never removed, so detached points count towards the 32. A point that is already
    // listed was returned above and is not checked again.
    if (attachments_.size() >= max_entries || !is_drawable(point))
        throw std::out_of_range(operation);
    // The reference holds only until the next entry is added, which may move the vector's storage.
    return attachments_.emplace_back(point);
}

void Framebuffer::attach(FramebufferAttachment point, Renderbuffer &renderbuffer)
{
    Attachment &entry = find_or_add(point, "Framebuffer::attach");
    entry.set(renderbuffer);
    changed(entry);
}

void Framebuffer::attach(FramebufferAttachment point, Texture2D &texture, unsigned level)
{
    Attachment &entry = find_or_add(point, "Framebuffer::attach");
    entry.set(texture, level, 0);
    changed(entry);
}

void Framebuffer::attach(FramebufferAttachment point, Texture3D &texture, unsigned layer,
                         unsigned level)
{
    Attachment &entry = find_or_add(point, "Framebuffer::attach");
    entry.set(texture, level, layer);
    changed(entry);
}

void Framebuffer::attach(FramebufferAttachment point, TextureCube &texture, TextureCubeFace face,
                         unsigned level)
{
    // Kept as an index, which send_entry uses as a layer or turns back into a GL face.
    const unsigned index = TextureCube::get_face_index(face);
    Attachment &entry = find_or_add(point, "Framebuffer::attach");
    entry.set(texture, level, index);
    changed(entry);
}

void Framebuffer::detach(FramebufferAttachment point)
{
    Attachment &entry = find_or_add(point, "Framebuffer::detach");
    entry.clear();
    changed(entry);
}

void Framebuffer::changed(const Attachment &entry)
{
    // Comes before the update, which may throw while sending; the size then already fits the
    // recorded attachments.
    update_size();
    // The entry's position is its bit: the third entry has index 2 and gives 1u << 2 = 4. The
    // entry must therefore be an element of attachments_, not a copy.
    update(1u << (&entry - attachments_.data()));
}

void Framebuffer::update(unsigned mask)
{
    dirty_ |= mask;
    // The older attachment calls act on whatever is bound, so the bits wait until this framebuffer
    // is.
    if (!ARB_direct_state_access && current() != this)
        return;
    send_pending();
}

void Framebuffer::send_pending() const
{
    if (!dirty_)
        return;
    // Cleared only once sent, so that a throw (a texture without storage, a missing
    // feature) keeps them for the next try.
    send(dirty_);
    dirty_ = 0;
}

void Framebuffer::send(unsigned mask) const
{
    // If a later entry throws, the whole mask stays pending and the earlier entries are sent again
    // next time, which only repeats the same attachments.
    for (std::size_t i = 0; i < attachments_.size(); ++i)
        if (mask & (1u << i))
            send_entry(attachments_[i]);
    send_draw_buffers();
}

void Framebuffer::send_entry(const Attachment &entry) const
{
    const bool dsa = static_cast<bool>(ARB_direct_state_access);
    const GLenum point = entry.attachment;
    const auto level = static_cast<GLint>(entry.level);
    const auto layer = static_cast<GLint>(entry.layer);
    switch (entry.type) {
    case GL_RENDERBUFFER:
        if (dsa)
            glNamedFramebufferRenderbuffer(id_, point, GL_RENDERBUFFER,
                                           entry.renderbuffer->get_id());
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER,
                                      entry.renderbuffer->get_id());
        break;
    case GL_TEXTURE_2D: {
        // The level gets its storage before it is attached, as an attachment without an image
        // makes the framebuffer incomplete.
        static_cast<Texture2D *>(entry.texture)->allocate(entry.level);
        const unsigned name = entry.texture->get_id();
        if (dsa)
            glNamedFramebufferTexture(id_, point, name, level);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, name, level);
        break;
    }
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY: {
        static_cast<Texture3D *>(entry.texture)->allocate(entry.level);
        const unsigned name = entry.texture->get_id();
        // The named call takes a layer for both types. Of the older calls, glFramebufferTexture3D
        // takes only slices of a volume, so array layers need glFramebufferTextureLayer.
        if (dsa)
            glNamedFramebufferTextureLayer(id_, point, name, level, layer);
        else if (entry.type == GL_TEXTURE_2D_ARRAY)
            glFramebufferTextureLayer(GL_FRAMEBUFFER, point, name, level, layer);
        else
            glFramebufferTexture3D(GL_FRAMEBUFFER, point, GL_TEXTURE_3D, name, level, layer);
        break;
    }
    case GL_TEXTURE_CUBE_MAP: {
        static_cast<TextureCube *>(entry.texture)->allocate(entry.level);
        const unsigned name = entry.texture->get_id();
        // The named call addresses a cube face as a layer, the older one by the face's own target.
        if (dsa)
            glNamedFramebufferTextureLayer(id_, point, name, level, layer);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, TextureCube::enumerate_faces(entry.layer),
                                   name, level);
        break;
    }
    default:
        // Attaching renderbuffer 0 empties the point, even if a texture was there.
        if (dsa)
            glNamedFramebufferRenderbuffer(id_, point, 0, 0);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, 0, 0);
        break;
    }
}

void Framebuffer::send_draw_buffers() const
{
    // Fragment output n goes to colour point n, so the list is indexed by point number, with
    // GL_NONE for points that have no entry.
    std::vector<GLenum> buffers;
    // Entries for points 2 and 0 give the list {point 0, GL_NONE, point 2} and a count of 2,
    // whatever order they were added in.
    std::size_t points = 0;
    for (const Attachment &entry : attachments_) {
        if (!is_colour_point(entry.attachment))
            continue;
        const std::size_t number = entry.attachment - COLOR_ATTACHMENT0;
        if (number >= buffers.size())
            buffers.resize(number + 1, GL_NONE);
        buffers[number] = entry.attachment;
        ++points;
    }
    // A single colour point can do without the list call, so the feature is demanded only from two
    // points on.
    if (points > 1) {
        static Require draw_buffers(ARB_draw_buffers);
    }
    const auto lowest = std::find_if(buffers.begin(), buffers.end(),
                                     [](GLenum buffer) { return buffer != GL_NONE; });
    // Reads come from the lowest listed colour point. With depth alone the list is empty and this
    // is GL_NONE, which turns colour drawing and reading off.
    const GLenum first = lowest == buffers.end() ? GL_NONE : *lowest;
    const auto count = static_cast<GLsizei>(buffers.size());
    if (ARB_direct_state_access) {
        glNamedFramebufferDrawBuffers(id_, count, buffers.data());
        glNamedFramebufferReadBuffer(id_, first);
        return;
    }
    if (ARB_draw_buffers)
        glDrawBuffers(count, buffers.data());
    else if (QOR_buffer_control)
        glDrawBuffer(first);
    if (QOR_buffer_control)
        glReadBuffer(first);
}

void Framebuffer::flush_pending() const
{
    if (!dirty_)
        return;
    // Bypasses bind(), so neither the bound pointer nor the viewport follows. The caller must put
    // the binding back, as blit_from does through Restore.
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
    send_pending();
}

void Framebuffer::update_size()
{
    // Must be worked out before the size changes. A viewport of 0, 0, 256, 256 on a 256 by 256
    // framebuffer grows with it to 512 by 512, while one at 10, 10 stays. A new framebuffer is all
    // zeros and counts as whole, so its first attachment sets the viewport.
    const bool whole = viewport_[0] == 0 && viewport_[1] == 0 &&
                       viewport_[2] == static_cast<int>(width_) &&
                       viewport_[3] == static_cast<int>(height_);
    // The first entry that holds something decides the size, in the order the points were first
    // used. When all are detached, the last size remains.
    for (const Attachment &entry : attachments_) {
        if (entry.type == 0)
            continue;
        set_size_from(entry);
        break;
    }
    if (whole)
        reset_viewport();
}

void Framebuffer::set_size_from(const Attachment &entry)
{
    const auto level_size = [&entry](unsigned size) {
        // Each level halves the size but never goes below 1: 256 at level 3 gives 32, and 4 at
        // level 5 gives 1. Shifting a 32-bit value by 32 or more is undefined, hence the test.
        return std::max(entry.level < 32 ? size >> entry.level : 0, 1u);
    };
    switch (entry.type) {
    case GL_RENDERBUFFER:
        width_ = entry.renderbuffer->get_width();
        height_ = entry.renderbuffer->get_height();
        break;
    case GL_TEXTURE_2D: {
        const auto &texture = *static_cast<const Texture2D *>(entry.texture);
        width_ = level_size(texture.get_width());
        height_ = level_size(texture.get_height());
        break;
    }
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY: {
        const auto &texture = *static_cast<const Texture3D *>(entry.texture);
        width_ = level_size(texture.get_width());
        height_ = level_size(texture.get_height());
        break;
    }
    case GL_TEXTURE_CUBE_MAP:
        width_ = height_ = level_size(static_cast<const TextureCube *>(entry.texture)->get_size());
        break;
    default:
        break;
    }
}

void Framebuffer::viewport(int x, int y, unsigned width, unsigned height)
{
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = static_cast<int>(width);
    viewport_[3] = static_cast<int>(height);
    // For a framebuffer that is not current the values are only stored, and bind() applies them.
    if (current() == this)
        glViewport(x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void Framebuffer::reset_viewport()
{
    viewport(0, 0, width_, height_);
}

void Framebuffer::clear(unsigned mask)
{
    TemporaryBind scope(*this);
    glClear(mask);
}

GLenum Framebuffer::check_status()
{
    if (ARB_direct_state_access)
        return glCheckNamedFramebufferStatus(id_, GL_FRAMEBUFFER);
    // Binding also sends pending attachments, so the status covers them.
    TemporaryBind scope(*this);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void Framebuffer::require_complete()
{
    const GLenum status = check_status();
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw framebuffer_incomplete(status);
}

void Framebuffer::blit_from(const Framebuffer &other, int sx0, int sy0, int sx1, int sy1,
                            int dx0, int dy0, int dx1, int dy1, unsigned mask, bool filter)
{
    static Require blit(EXT_framebuffer_blit);
    const GLenum filtering = filter ? GL_LINEAR : GL_NEAREST;
    if (ARB_direct_state_access) {
        glBlitNamedFramebuffer(other.id_, id_, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask,
                               filtering);
        return;
    }
    Framebuffer *previous = current();
    // Attachment changes go to the draw binding, so both framebuffers must have sent theirs
    // before the read and draw bindings are split.
    struct Restore {
        // Restores on a normal return and when a flush below throws. GL_FRAMEBUFFER sets the read
        // and draw bindings together, which ends the split.
        Framebuffer *previous;
        ~Restore()
        {
            bound = previous;
            glBindFramebuffer(GL_FRAMEBUFFER, previous->id_);
        }
    } restore{previous};
    other.flush_pending();
    flush_pending();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, id_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other.id_);
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filtering);
}

void Framebuffer::blit_from(const Framebuffer &other, int sx, int sy, unsigned width,
                            unsigned height, int dx, int dy, unsigned mask)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // Both rectangles have the same size, so nothing is scaled and nearest filtering loses
    // nothing.
    blit_from(other, sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, mask, false);
}

void Framebuffer::blit_from(const Framebuffer &other, unsigned mask, bool filter)
{
    // GL accepts linear filtering for colour only, so a mask with depth or stencil needs filter to
    // be false.
    blit_from(other, 0, 0, static_cast<int>(other.width_), static_cast<int>(other.height_), 0, 0,
              static_cast<int>(width_), static_cast<int>(height_), mask, filter);
}

} // namespace Qor::GL
