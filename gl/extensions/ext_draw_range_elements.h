/*
 * Declares the feature object and the glDrawRangeElements pointer, which starts out null and is
 * loaded by the object's first test.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_DRAW_RANGE_ELEMENTS_H_
#define QOR_GL_EXTENSIONS_EXT_DRAW_RANGE_ELEMENTS_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_draw_range_elements;

extern decltype(&::glDrawRangeElements) glDrawRangeElements;

} // namespace Qor::GL

#endif
