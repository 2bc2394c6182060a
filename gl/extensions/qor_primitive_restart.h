/*
 * Declares core primitive restart and its function, which is null until a support test succeeds.
 */
#ifndef QOR_GL_EXTENSIONS_QOR_PRIMITIVE_RESTART_H_
#define QOR_GL_EXTENSIONS_QOR_PRIMITIVE_RESTART_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension QOR_primitive_restart;

extern PFNGLPRIMITIVERESTARTINDEXPROC glPrimitiveRestartIndex;

} // namespace Qor::GL

#endif
