/*
 * Declares the 1D texture feature; at level EXTENSION just glTexSubImage1D is set.
 */
#ifndef QOR_GL_EXTENSIONS_QOR_TEXTURE1D_H_
#define QOR_GL_EXTENSIONS_QOR_TEXTURE1D_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension QOR_texture1D;

extern decltype(&::glTexImage1D) glTexImage1D;
extern decltype(&::glTexSubImage1D) glTexSubImage1D;

} // namespace Qor::GL

#endif
