/*
 * Declares the texture array feature and its layer attachment function, which is loaded by testing
 * EXT_texture_array.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_TEXTURE_ARRAY_H_
#define QOR_GL_EXTENSIONS_EXT_TEXTURE_ARRAY_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_texture_array;

extern PFNGLFRAMEBUFFERTEXTURELAYERPROC glFramebufferTextureLayer;

} // namespace Qor::GL

#endif
