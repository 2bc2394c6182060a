/*
 * Declares the 3D texture upload pointers, which start out null and are loaded by testing
 * EXT_texture3D.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_TEXTURE3D_H_
#define QOR_GL_EXTENSIONS_EXT_TEXTURE3D_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_texture3D;

extern decltype(&::glTexImage3D) glTexImage3D;
extern decltype(&::glTexSubImage3D) glTexSubImage3D;

} // namespace Qor::GL

#endif
