/*
 * Provides buffer mapping from GL 1.5 on, or from GL_ARB_vertex_buffer_object below that.
 */
#include "gl/extensions/oes_mapbuffer.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLGETBUFFERPOINTERVPROC glGetBufferPointerv = nullptr;
PFNGLMAPBUFFERPROC glMapBuffer = nullptr;
PFNGLUNMAPBUFFERPROC glUnmapBuffer = nullptr;

namespace {

void load_core()
{
    load_proc(glGetBufferPointerv, "glGetBufferPointerv");
    load_proc(glMapBuffer, "glMapBuffer");
    load_proc(glUnmapBuffer, "glUnmapBuffer");
}

// The ARB names fill the same pointers, so callers need not know which path was taken.
void load_extension()
{
    load_proc(glGetBufferPointerv, "glGetBufferPointervARB");
    load_proc(glMapBuffer, "glMapBufferARB");
    load_proc(glUnmapBuffer, "glUnmapBufferARB");
}

Extension::SupportLevel init()
{
    // Comes first because the version check below knows nothing of disabled names.
    if (is_disabled("GL_OES_mapbuffer"))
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

// Globals are constructed before a context exists, so init waits for the first support test.
Extension OES_mapbuffer("GL_OES_mapbuffer", init);

} // namespace Qor::GL
