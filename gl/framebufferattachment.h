#ifndef QOR_GL_FRAMEBUFFERATTACHMENT_H_
#define QOR_GL_FRAMEBUFFERATTACHMENT_H_

#include <GL/gl.h>

namespace Qor::GL {

// An attachment point of a framebuffer, held as its GL value. Other colour points are
// COLOR_ATTACHMENT0 + n.
enum FramebufferAttachment : GLenum {
    COLOR_ATTACHMENT0 = 0x8CE0,
    COLOR_ATTACHMENT1 = 0x8CE1,
    COLOR_ATTACHMENT2 = 0x8CE2,
    COLOR_ATTACHMENT3 = 0x8CE3,
    DEPTH_ATTACHMENT = 0x8D00,
    STENCIL_ATTACHMENT = 0x8D20,
};

} // namespace Qor::GL

#endif
