/*
 * Shares the geometry shader support level and its two pointers, which are null until a loading
 * branch has run.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_GEOMETRY_SHADER4_H_
#define QOR_GL_EXTENSIONS_ARB_GEOMETRY_SHADER4_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_geometry_shader4;

extern PFNGLFRAMEBUFFERTEXTUREPROC glFramebufferTexture;
extern PFNGLPROGRAMPARAMETERIPROC glProgramParameteri;

} // namespace Qor::GL

#endif
