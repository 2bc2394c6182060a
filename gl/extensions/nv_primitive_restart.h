/*
 * Declares the NV primitive restart feature and its entry points, which stay null until a test of
 * the feature succeeds.
 */
#ifndef QOR_GL_EXTENSIONS_NV_PRIMITIVE_RESTART_H_
#define QOR_GL_EXTENSIONS_NV_PRIMITIVE_RESTART_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension NV_primitive_restart;

extern PFNGLPRIMITIVERESTARTINDEXNVPROC glPrimitiveRestartIndexNV;
extern PFNGLPRIMITIVERESTARTNVPROC glPrimitiveRestartNV;

} // namespace Qor::GL

#endif
