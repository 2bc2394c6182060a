/*
 * Loads the functions for generic vertex attributes on the first test of ARB_vertex_shader.
 * Testing the object runs init, which refuses a disabled name, then tries the context version,
 * then the driver's extension list, and fills the pointers from whichever source matches first.
 * The result is cached in the object, so later tests neither reload nor recheck. On an unsupported
 * result init does not touch the pointers.
 */
#include "gl/extensions/arb_vertex_shader.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// Null is a constant initializer, so the pointers have a defined value before any static
// constructor runs; calling through one before the feature has tested true is a call through null.
PFNGLBINDATTRIBLOCATIONPROC glBindAttribLocation = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray = nullptr;
PFNGLGETACTIVEATTRIBPROC glGetActiveAttrib = nullptr;
PFNGLGETATTRIBLOCATIONPROC glGetAttribLocation = nullptr;
PFNGLGETVERTEXATTRIBPOINTERVPROC glGetVertexAttribPointerv = nullptr;
PFNGLGETVERTEXATTRIBFVPROC glGetVertexAttribfv = nullptr;
PFNGLGETVERTEXATTRIBIVPROC glGetVertexAttribiv = nullptr;
PFNGLVERTEXATTRIB1FPROC glVertexAttrib1f = nullptr;
PFNGLVERTEXATTRIB1FVPROC glVertexAttrib1fv = nullptr;
PFNGLVERTEXATTRIB2FPROC glVertexAttrib2f = nullptr;
PFNGLVERTEXATTRIB2FVPROC glVertexAttrib2fv = nullptr;
PFNGLVERTEXATTRIB3FPROC glVertexAttrib3f = nullptr;
PFNGLVERTEXATTRIB3FVPROC glVertexAttrib3fv = nullptr;
PFNGLVERTEXATTRIB4FPROC glVertexAttrib4f = nullptr;
PFNGLVERTEXATTRIB4FVPROC glVertexAttrib4fv = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer = nullptr;

namespace {

void load_core()
{
    load_proc(glBindAttribLocation, "glBindAttribLocation");
    load_proc(glDisableVertexAttribArray, "glDisableVertexAttribArray");
    load_proc(glEnableVertexAttribArray, "glEnableVertexAttribArray");
    load_proc(glGetActiveAttrib, "glGetActiveAttrib");
    load_proc(glGetAttribLocation, "glGetAttribLocation");
    load_proc(glGetVertexAttribPointerv, "glGetVertexAttribPointerv");
    load_proc(glGetVertexAttribfv, "glGetVertexAttribfv");
    load_proc(glGetVertexAttribiv, "glGetVertexAttribiv");
    load_proc(glVertexAttrib1f, "glVertexAttrib1f");
    load_proc(glVertexAttrib1fv, "glVertexAttrib1fv");
    load_proc(glVertexAttrib2f, "glVertexAttrib2f");
    load_proc(glVertexAttrib2fv, "glVertexAttrib2fv");
    load_proc(glVertexAttrib3f, "glVertexAttrib3f");
    load_proc(glVertexAttrib3fv, "glVertexAttrib3fv");
    load_proc(glVertexAttrib4f, "glVertexAttrib4f");
    load_proc(glVertexAttrib4fv, "glVertexAttrib4fv");
    load_proc(glVertexAttribPointer, "glVertexAttribPointer");
}

// The ARB functions go into pointers typed for the core functions, and load_proc casts the address
// without a check, so a name paired with the wrong pointer still compiles and shows only when
// called.
void load_extension()
{
    load_proc(glBindAttribLocation, "glBindAttribLocationARB");
    load_proc(glDisableVertexAttribArray, "glDisableVertexAttribArrayARB");
    load_proc(glEnableVertexAttribArray, "glEnableVertexAttribArrayARB");
    load_proc(glGetActiveAttrib, "glGetActiveAttribARB");
    load_proc(glGetAttribLocation, "glGetAttribLocationARB");
    load_proc(glGetVertexAttribPointerv, "glGetVertexAttribPointervARB");
    load_proc(glGetVertexAttribfv, "glGetVertexAttribfvARB");
    load_proc(glGetVertexAttribiv, "glGetVertexAttribivARB");
    load_proc(glVertexAttrib1f, "glVertexAttrib1fARB");
    load_proc(glVertexAttrib1fv, "glVertexAttrib1fvARB");
    load_proc(glVertexAttrib2f, "glVertexAttrib2fARB");
    load_proc(glVertexAttrib2fv, "glVertexAttrib2fvARB");
    load_proc(glVertexAttrib3f, "glVertexAttrib3fARB");
    load_proc(glVertexAttrib3fv, "glVertexAttrib3fvARB");
    load_proc(glVertexAttrib4f, "glVertexAttrib4fARB");
    load_proc(glVertexAttrib4fv, "glVertexAttrib4fvARB");
    load_proc(glVertexAttribPointer, "glVertexAttribPointerARB");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_vertex_shader"))
        return Extension::UNSUPPORTED;
    // Vertex shaders are core since OpenGL 2.0; a 2.1 context that also lists the ARB extension
    // therefore takes the unsuffixed names and reports CORE.
    if (check_version(Version(2, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    // A 1.5 context whose driver lists the extension ends here, with the ARB names and EXTENSION.
    if (is_supported("GL_ARB_vertex_shader")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_vertex_shader("GL_ARB_vertex_shader", init);

} // namespace Qor::GL
