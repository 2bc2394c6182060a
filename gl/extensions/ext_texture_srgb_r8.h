/*
 * Declares the feature object for the single-channel sRGB texture format.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_TEXTURE_SRGB_R8_H_
#define QOR_GL_EXTENSIONS_EXT_TEXTURE_SRGB_R8_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension EXT_texture_sRGB_R8;

} // namespace Qor::GL

#endif
