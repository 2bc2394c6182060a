/*
 * Declares the buffer selection feature; its pointers are null until a support test succeeds.
 */
#ifndef QOR_GL_EXTENSIONS_QOR_BUFFER_CONTROL_H_
#define QOR_GL_EXTENSIONS_QOR_BUFFER_CONTROL_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension QOR_buffer_control;

extern decltype(&::glDrawBuffer) glDrawBuffer;
extern decltype(&::glReadBuffer) glReadBuffer;

} // namespace Qor::GL

#endif
