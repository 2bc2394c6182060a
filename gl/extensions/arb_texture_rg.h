/*
 * Exposes the red and red-green texture support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_TEXTURE_RG_H_
#define QOR_GL_EXTENSIONS_ARB_TEXTURE_RG_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_texture_rg;

} // namespace Qor::GL

#endif
