/*
 * Declares the stencil texture feature, which has no entry points.
 */
#ifndef QOR_GL_EXTENSIONS_OES_TEXTURE_STENCIL8_H_
#define QOR_GL_EXTENSIONS_OES_TEXTURE_STENCIL8_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension OES_texture_stencil8;

} // namespace Qor::GL

#endif
