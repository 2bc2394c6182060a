/*
 * Declares the mipmap generation feature, which has no entry points.
 */
#ifndef QOR_GL_EXTENSIONS_SGIS_GENERATE_MIPMAP_H_
#define QOR_GL_EXTENSIONS_SGIS_GENERATE_MIPMAP_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension SGIS_generate_mipmap;

} // namespace Qor::GL

#endif
