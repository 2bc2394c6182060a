/*
 * Declares the multisampled renderbuffer storage function and its feature object, which must be
 * tested before the pointer is called.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_FRAMEBUFFER_MULTISAMPLE_H_
#define QOR_GL_EXTENSIONS_EXT_FRAMEBUFFER_MULTISAMPLE_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_framebuffer_multisample;

extern PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC glRenderbufferStorageMultisample;

} // namespace Qor::GL

#endif
