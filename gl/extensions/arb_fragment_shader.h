/*
 * Exposes the fragment shader support level; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_FRAGMENT_SHADER_H_
#define QOR_GL_EXTENSIONS_ARB_FRAGMENT_SHADER_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_fragment_shader;

} // namespace Qor::GL

#endif
