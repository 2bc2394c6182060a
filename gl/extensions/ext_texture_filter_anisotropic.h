/*
 * Declares the feature object to test before setting a texture's anisotropy.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_TEXTURE_FILTER_ANISOTROPIC_H_
#define QOR_GL_EXTENSIONS_EXT_TEXTURE_FILTER_ANISOTROPIC_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension EXT_texture_filter_anisotropic;

} // namespace Qor::GL

#endif
