/*
 * Shares the immutable storage pointers; test ARB_texture_storage before calling them, as they
 * stay null on unsupported contexts.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_TEXTURE_STORAGE_H_
#define QOR_GL_EXTENSIONS_ARB_TEXTURE_STORAGE_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_texture_storage;

extern PFNGLTEXSTORAGE1DPROC glTexStorage1D;
extern PFNGLTEXSTORAGE2DPROC glTexStorage2D;
extern PFNGLTEXSTORAGE3DPROC glTexStorage3D;

} // namespace Qor::GL

#endif
