/*
 * Declares a feature that has no entry points of its own.
 */
#ifndef QOR_GL_EXTENSIONS_OES_REQUIRED_INTERNALFORMAT_H_
#define QOR_GL_EXTENSIONS_OES_REQUIRED_INTERNALFORMAT_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension OES_required_internalformat;

} // namespace Qor::GL

#endif
