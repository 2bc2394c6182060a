/*
 * Declares the feature object for GL_ARB_vertex_attrib_binding and the function pointers that
 * separate a vertex attribute's format from the buffer it reads; test the object before calling
 * through any of them.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_VERTEX_ATTRIB_BINDING_H_
#define QOR_GL_EXTENSIONS_ARB_VERTEX_ATTRIB_BINDING_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_vertex_attrib_binding;

extern PFNGLBINDVERTEXBUFFERPROC glBindVertexBuffer;
extern PFNGLVERTEXATTRIBBINDINGPROC glVertexAttribBinding;
extern PFNGLVERTEXATTRIBFORMATPROC glVertexAttribFormat;
extern PFNGLVERTEXATTRIBIFORMATPROC glVertexAttribIFormat;
extern PFNGLVERTEXATTRIBLFORMATPROC glVertexAttribLFormat;
extern PFNGLVERTEXBINDINGDIVISORPROC glVertexBindingDivisor;

} // namespace Qor::GL

#endif
