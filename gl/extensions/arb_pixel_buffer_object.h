/*
 * Exposes the pixel buffer object support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_PIXEL_BUFFER_OBJECT_H_
#define QOR_GL_EXTENSIONS_ARB_PIXEL_BUFFER_OBJECT_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_pixel_buffer_object;

} // namespace Qor::GL

#endif
