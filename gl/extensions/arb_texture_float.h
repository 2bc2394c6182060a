/*
 * Exposes the float texture support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_TEXTURE_FLOAT_H_
#define QOR_GL_EXTENSIONS_ARB_TEXTURE_FLOAT_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_texture_float;

} // namespace Qor::GL

#endif
