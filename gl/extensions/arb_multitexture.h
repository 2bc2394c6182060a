/*
 * Shares the texture unit pointers, whose types are taken from the global GL prototypes instead of
 * the usual PFN typedefs.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_MULTITEXTURE_H_
#define QOR_GL_EXTENSIONS_ARB_MULTITEXTURE_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_multitexture;

extern decltype(&::glActiveTexture) glActiveTexture;
extern decltype(&::glClientActiveTexture) glClientActiveTexture;

} // namespace Qor::GL

#endif
