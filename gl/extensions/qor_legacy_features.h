/*
 * Declares the fixed-function feature together with its function pointers. Test
 * QOR_legacy_features, for example with a static Require, before calling through any of them: the
 * test is what loads them, and in a core context they stay null. A new function needs a
 * declaration here plus a definition and a load in the source file.
 */
#ifndef QOR_GL_EXTENSIONS_QOR_LEGACY_FEATURES_H_
#define QOR_GL_EXTENSIONS_QOR_LEGACY_FEATURES_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension QOR_legacy_features;

extern decltype(&::glClipPlane) glClipPlane;
extern decltype(&::glColorPointer) glColorPointer;
extern decltype(&::glDisableClientState) glDisableClientState;
extern decltype(&::glEnableClientState) glEnableClientState;
extern decltype(&::glFogf) glFogf;
extern decltype(&::glFogfv) glFogfv;
extern decltype(&::glFogi) glFogi;
extern decltype(&::glLightModelfv) glLightModelfv;
extern decltype(&::glLightf) glLightf;
extern decltype(&::glLightfv) glLightfv;
extern decltype(&::glLoadMatrixf) glLoadMatrixf;
extern decltype(&::glMaterialf) glMaterialf;
extern decltype(&::glMaterialfv) glMaterialfv;
extern decltype(&::glMatrixMode) glMatrixMode;
extern decltype(&::glNormalPointer) glNormalPointer;
extern decltype(&::glTexCoordPointer) glTexCoordPointer;
extern decltype(&::glVertexPointer) glVertexPointer;

} // namespace Qor::GL

#endif
