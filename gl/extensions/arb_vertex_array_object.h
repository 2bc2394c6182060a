/*
 * Shares the vertex array object pointers under their core names, even when the APPLE functions
 * are behind them.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_VERTEX_ARRAY_OBJECT_H_
#define QOR_GL_EXTENSIONS_ARB_VERTEX_ARRAY_OBJECT_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_vertex_array_object;

extern PFNGLBINDVERTEXARRAYPROC glBindVertexArray;
extern PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays;
extern PFNGLGENVERTEXARRAYSPROC glGenVertexArrays;
extern PFNGLISVERTEXARRAYPROC glIsVertexArray;

} // namespace Qor::GL

#endif
