/*
 * Exposes the support level for gpu_shader5; it declares no functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_GPU_SHADER5_H_
#define QOR_GL_EXTENSIONS_ARB_GPU_SHADER5_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_gpu_shader5;

} // namespace Qor::GL

#endif
