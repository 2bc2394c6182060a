/*
 * Exposes the texture swizzle support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_TEXTURE_SWIZZLE_H_
#define QOR_GL_EXTENSIONS_ARB_TEXTURE_SWIZZLE_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_texture_swizzle;

} // namespace Qor::GL

#endif
