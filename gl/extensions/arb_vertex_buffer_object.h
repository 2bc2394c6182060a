/*
 * Declares the buffer object entry points and the feature object that loads them; the pointers
 * start out null, so test ARB_vertex_buffer_object before the first call.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_VERTEX_BUFFER_OBJECT_H_
#define QOR_GL_EXTENSIONS_ARB_VERTEX_BUFFER_OBJECT_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_vertex_buffer_object;

extern PFNGLBINDBUFFERPROC glBindBuffer;
extern PFNGLBUFFERDATAPROC glBufferData;
extern PFNGLBUFFERSUBDATAPROC glBufferSubData;
extern PFNGLDELETEBUFFERSPROC glDeleteBuffers;
extern PFNGLGENBUFFERSPROC glGenBuffers;
extern PFNGLGETBUFFERPARAMETERIVPROC glGetBufferParameteriv;
extern PFNGLISBUFFERPROC glIsBuffer;

} // namespace Qor::GL

#endif
