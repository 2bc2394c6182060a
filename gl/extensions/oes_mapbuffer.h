/*
 * Declares the buffer mapping feature and its pointers, which are null until the feature has been
 * tested and found.
 */
#ifndef QOR_GL_EXTENSIONS_OES_MAPBUFFER_H_
#define QOR_GL_EXTENSIONS_OES_MAPBUFFER_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension OES_mapbuffer;

extern PFNGLGETBUFFERPOINTERVPROC glGetBufferPointerv;
extern PFNGLMAPBUFFERPROC glMapBuffer;
extern PFNGLUNMAPBUFFERPROC glUnmapBuffer;

} // namespace Qor::GL

#endif
