/*
 * Declares the clipping feature, which has no entry points.
 */
#ifndef QOR_GL_EXTENSIONS_QOR_CLIPPING_H_
#define QOR_GL_EXTENSIONS_QOR_CLIPPING_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension QOR_clipping;

} // namespace Qor::GL

#endif
