/*
 * Shares the uniform block pointers and their support level, which must be checked before use.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_UNIFORM_BUFFER_OBJECT_H_
#define QOR_GL_EXTENSIONS_ARB_UNIFORM_BUFFER_OBJECT_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_uniform_buffer_object;

extern PFNGLBINDBUFFERBASEPROC glBindBufferBase;
extern PFNGLBINDBUFFERRANGEPROC glBindBufferRange;
extern PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC glGetActiveUniformBlockName;
extern PFNGLGETACTIVEUNIFORMBLOCKIVPROC glGetActiveUniformBlockiv;
extern PFNGLGETACTIVEUNIFORMSIVPROC glGetActiveUniformsiv;
// Reads indexed state, such as which buffer sits at a given uniform binding point; plain
// glGetIntegerv has no index argument.
extern PFNGLGETINTEGERI_VPROC glGetIntegeri_v;
extern PFNGLGETUNIFORMBLOCKINDEXPROC glGetUniformBlockIndex;
extern PFNGLGETUNIFORMINDICESPROC glGetUniformIndices;
extern PFNGLUNIFORMBLOCKBINDINGPROC glUniformBlockBinding;

} // namespace Qor::GL

#endif
