/*
 * Shares the attribute divisor pointer and the level that tells whether it was loaded.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_INSTANCED_ARRAYS_H_
#define QOR_GL_EXTENSIONS_ARB_INSTANCED_ARRAYS_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_instanced_arrays;

extern PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor;

} // namespace Qor::GL

#endif
