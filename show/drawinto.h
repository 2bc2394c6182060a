#ifndef QOR_SHOW_DRAWINTO_H_
#define QOR_SHOW_DRAWINTO_H_

#include "gl/framebuffer.h"

namespace Qor::Show {

// Draws into a framebuffer for a scope, then binds again the one bound before.
class DrawInto {
public:
    explicit DrawInto(GL::Framebuffer &target)
        : previous_(*GL::Framebuffer::current())
    {
        target.bind();
    }
    DrawInto(const DrawInto &) = delete;
    DrawInto &operator=(const DrawInto &) = delete;
    ~DrawInto() { previous_.bind(); }

private:
    GL::Framebuffer &previous_;
};

} // namespace Qor::Show

#endif
