/*
 * Exposes the cube map support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_TEXTURE_CUBE_MAP_H_
#define QOR_GL_EXTENSIONS_ARB_TEXTURE_CUBE_MAP_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_texture_cube_map;

} // namespace Qor::GL

#endif
