/*
 * Exposes the shadow texture support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_SHADOW_H_
#define QOR_GL_EXTENSIONS_ARB_SHADOW_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_shadow;

} // namespace Qor::GL

#endif
