/*
 * Shares the buffer range mapping pointers; they may be called only once ARB_map_buffer_range has
 * been found supported.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_MAP_BUFFER_RANGE_H_
#define QOR_GL_EXTENSIONS_ARB_MAP_BUFFER_RANGE_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension ARB_map_buffer_range;

extern PFNGLFLUSHMAPPEDBUFFERRANGEPROC glFlushMappedBufferRange;
extern PFNGLMAPBUFFERRANGEPROC glMapBufferRange;

} // namespace Qor::GL

#endif
