/*
 * Declares the shared object that tells whether float depth buffers are supported.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_DEPTH_BUFFER_FLOAT_H_
#define QOR_GL_EXTENSIONS_ARB_DEPTH_BUFFER_FLOAT_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_depth_buffer_float;

} // namespace Qor::GL

#endif
