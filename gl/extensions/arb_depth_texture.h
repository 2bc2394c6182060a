/*
 * Declares the shared object that reports support for depth textures.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_DEPTH_TEXTURE_H_
#define QOR_GL_EXTENSIONS_ARB_DEPTH_TEXTURE_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_depth_texture;

} // namespace Qor::GL

#endif
