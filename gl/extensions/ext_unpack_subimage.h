/*
 * Declares the feature object to test before unpacking part of an image.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_UNPACK_SUBIMAGE_H_
#define QOR_GL_EXTENSIONS_EXT_UNPACK_SUBIMAGE_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension EXT_unpack_subimage;

} // namespace Qor::GL

#endif
