/*
 * Declares the feature object to test before using BGRA pixel formats.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_BGRA_H_
#define QOR_GL_EXTENSIONS_EXT_BGRA_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension EXT_bgra;

} // namespace Qor::GL

#endif
