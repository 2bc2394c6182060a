/*
 * Declares the feature object and the glBlendEquation pointer, which EXT_blend_subtract fills as
 * well.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_BLEND_MINMAX_H_
#define QOR_GL_EXTENSIONS_EXT_BLEND_MINMAX_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_blend_minmax;

extern decltype(&::glBlendEquation) glBlendEquation;

} // namespace Qor::GL

#endif
