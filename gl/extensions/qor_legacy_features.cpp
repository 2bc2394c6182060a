/*
 * Gives access to fixed-function calls for lighting, fog, matrices, client arrays and clip planes.
 * The first test of QOR_legacy_features runs init(), which loads the whole set or leaves it null.
 */
#include "gl/extensions/qor_legacy_features.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// decltype takes each signature from the GL header without calling or linking the global function.
// The pointers are null until init() succeeds, so the feature has to be tested before any of them
// is called.
decltype(&::glClipPlane) glClipPlane = nullptr;
decltype(&::glColorPointer) glColorPointer = nullptr;
decltype(&::glDisableClientState) glDisableClientState = nullptr;
decltype(&::glEnableClientState) glEnableClientState = nullptr;
decltype(&::glFogf) glFogf = nullptr;
decltype(&::glFogfv) glFogfv = nullptr;
decltype(&::glFogi) glFogi = nullptr;
decltype(&::glLightModelfv) glLightModelfv = nullptr;
decltype(&::glLightf) glLightf = nullptr;
decltype(&::glLightfv) glLightfv = nullptr;
decltype(&::glLoadMatrixf) glLoadMatrixf = nullptr;
decltype(&::glMaterialf) glMaterialf = nullptr;
decltype(&::glMaterialfv) glMaterialfv = nullptr;
decltype(&::glMatrixMode) glMatrixMode = nullptr;
decltype(&::glNormalPointer) glNormalPointer = nullptr;
decltype(&::glTexCoordPointer) glTexCoordPointer = nullptr;
decltype(&::glVertexPointer) glVertexPointer = nullptr;

namespace {

void load_core()
{
    // The name is a plain string, which the compiler cannot match against the pointer: keep both
    // in step when adding a function.
    load_proc(glClipPlane, "glClipPlane");
    load_proc(glColorPointer, "glColorPointer");
    load_proc(glDisableClientState, "glDisableClientState");
    load_proc(glEnableClientState, "glEnableClientState");
    load_proc(glFogf, "glFogf");
    load_proc(glFogfv, "glFogfv");
    load_proc(glFogi, "glFogi");
    load_proc(glLightModelfv, "glLightModelfv");
    load_proc(glLightf, "glLightf");
    load_proc(glLightfv, "glLightfv");
    load_proc(glLoadMatrixf, "glLoadMatrixf");
    load_proc(glMaterialf, "glMaterialf");
    load_proc(glMaterialfv, "glMaterialfv");
    load_proc(glMatrixMode, "glMatrixMode");
    load_proc(glNormalPointer, "glNormalPointer");
    load_proc(glTexCoordPointer, "glTexCoordPointer");
    load_proc(glVertexPointer, "glVertexPointer");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_QOR_legacy_features"))
        return Extension::UNSUPPORTED;
    // Available from 1.1. The 3.2 bound applies to core contexts, while a compatibility context of
    // a later version still gets CORE.
    if (check_version(Version(1, 1), Version(3, 2))) {
        // Loads before reporting CORE, so a successful test implies that loading has been done.
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension QOR_legacy_features("GL_QOR_legacy_features", init);

} // namespace Qor::GL
