/*
 * Creates, binds, sizes and deletes a GL renderbuffer, with direct state access where the
 * extension is present and through the binding point otherwise. Binding goes through the tracked
 * current object, so GL is called only when set_current() returns true, and deletion clears that
 * record. Both storage calls share one path, which settles and checks the format before any
 * storage is requested.
 */
#include "gl/renderbuffer.h"

#include "gl/bindrestore.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/ext_framebuffer_multisample.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/extensions/oes_required_internalformat.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"

#include <stdexcept>

namespace Qor::GL {

Renderbuffer::Renderbuffer()
{
    static Require fbo(EXT_framebuffer_object);
    // The named storage calls need an existing object, while glGenRenderbuffers only reserves a
    // name until it is first bound.
    if (ARB_direct_state_access)
        glCreateRenderbuffers(1, &id_);
    else
        glGenRenderbuffers(1, &id_);
}

Renderbuffer::~Renderbuffer()
{
    glDeleteRenderbuffers(1, &id_);
    // GL has unbound the deleted name itself.
    if (current() == this)
        set_current(nullptr);
}

void Renderbuffer::bind() const
{
    if (set_current(this))
        glBindRenderbuffer(GL_RENDERBUFFER, id_);
}

void Renderbuffer::unbind()
{
    if (set_current(nullptr))
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

unsigned Renderbuffer::get_max_samples()
{
    static const unsigned max_samples =
        EXT_framebuffer_multisample ? static_cast<unsigned>(get_i(GL_MAX_SAMPLES)) : 0;
    return max_samples;
}

void Renderbuffer::storage(PixelFormat format, unsigned width, unsigned height)
{
    storage_multisample(0, format, width, height);
}

void Renderbuffer::storage_multisample(unsigned samples, PixelFormat format, unsigned width,
                                       unsigned height)
{
    if (samples) {
        static Require multisample(EXT_framebuffer_multisample);
        if (samples > get_max_samples())
            throw std::out_of_range("Renderbuffer::storage_multisample");
    }
    // A component size of 0 marks an unsized format. It is replaced before the check below, so the
    // format checked is the one GL receives.
    if (get_component_size(format) == 0 && OES_required_internalformat)
        format = get_default_sized_pixelformat(format);
    require_pixelformat(format);
    width_ = width;
    height_ = height;

    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    if (ARB_direct_state_access) {
        if (samples)
            glNamedRenderbufferStorageMultisample(id_, static_cast<GLsizei>(samples), format, w, h);
        else
            glNamedRenderbufferStorage(id_, format, w, h);
        return;
    }
    // These older calls take no id and act on whatever is bound to GL_RENDERBUFFER.
    BindRestore<Renderbuffer> scope(*this);
    if (samples)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), format,
                                         w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

} // namespace Qor::GL
