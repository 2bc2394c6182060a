/*
 * Publishes the Extension object alone, as this feature adds no GL functions.
 */
#ifndef QOR_GL_EXTENSIONS_ARB_EXPLICIT_ATTRIB_LOCATION_H_
#define QOR_GL_EXTENSIONS_ARB_EXPLICIT_ATTRIB_LOCATION_H_

#include "gl/extensions/extension.h"

namespace Qor::GL {

extern Extension ARB_explicit_attrib_location;

} // namespace Qor::GL

#endif
