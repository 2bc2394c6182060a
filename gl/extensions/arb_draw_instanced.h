/*
 * Shares the instanced draw pointers and their support level; check the level before a call, since
 * the pointers start out null.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_DRAW_INSTANCED_H_
#define QOR_GL_EXTENSIONS_ARB_DRAW_INSTANCED_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_draw_instanced;

extern PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced;
extern PFNGLDRAWELEMENTSINSTANCEDPROC glDrawElementsInstanced;

} // namespace Qor::GL

#endif
