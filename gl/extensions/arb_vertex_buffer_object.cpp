/*
 * Resolves the buffer object functions the first time ARB_vertex_buffer_object is tested. The init
 * function picks one of two name sets, unsuffixed for a context that passes the 1.5 version check
 * and ARB-suffixed for one that only lists the extension. Both sets fill the same pointers, so
 * callers need not care which was used. The pointers start out null, and an unsupported result
 * leaves them untouched.
 */
#include "gl/extensions/arb_vertex_buffer_object.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLBINDBUFFERPROC glBindBuffer = nullptr;
PFNGLBUFFERDATAPROC glBufferData = nullptr;
PFNGLBUFFERSUBDATAPROC glBufferSubData = nullptr;
PFNGLDELETEBUFFERSPROC glDeleteBuffers = nullptr;
PFNGLGENBUFFERSPROC glGenBuffers = nullptr;
PFNGLGETBUFFERPARAMETERIVPROC glGetBufferParameteriv = nullptr;
PFNGLISBUFFERPROC glIsBuffer = nullptr;

namespace {

void load_core()
{
    load_proc(glBindBuffer, "glBindBuffer");
    load_proc(glBufferData, "glBufferData");
    load_proc(glBufferSubData, "glBufferSubData");
    load_proc(glDeleteBuffers, "glDeleteBuffers");
    load_proc(glGenBuffers, "glGenBuffers");
    load_proc(glGetBufferParameteriv, "glGetBufferParameteriv");
    load_proc(glIsBuffer, "glIsBuffer");
}

void load_extension()
{
    load_proc(glBindBuffer, "glBindBufferARB");
    load_proc(glBufferData, "glBufferDataARB");
    load_proc(glBufferSubData, "glBufferSubDataARB");
    load_proc(glDeleteBuffers, "glDeleteBuffersARB");
    load_proc(glGenBuffers, "glGenBuffersARB");
    load_proc(glGetBufferParameteriv, "glGetBufferParameterivARB");
    load_proc(glIsBuffer, "glIsBufferARB");
}

Extension::SupportLevel init()
{
    // The version check below takes no name, so without this test a disabled feature would still
    // come up as CORE.
    if (is_disabled("GL_ARB_vertex_buffer_object"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 5), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_ARB_vertex_buffer_object")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_vertex_buffer_object("GL_ARB_vertex_buffer_object", init);

} // namespace Qor::GL
