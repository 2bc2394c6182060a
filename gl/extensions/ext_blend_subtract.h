/*
 * Declares the feature object for subtractive blending; the glBlendEquation pointer it loads is
 * declared in ext_blend_minmax.h.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_BLEND_SUBTRACT_H_
#define QOR_GL_EXTENSIONS_EXT_BLEND_SUBTRACT_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension EXT_blend_subtract;

} // namespace Qor::GL

#endif
