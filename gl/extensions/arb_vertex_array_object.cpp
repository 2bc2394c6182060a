/*
 * Resolves the vertex array object calls from the first of three sources that applies: the ARB
 * extension, GL 3.0, or the APPLE extension. The first two share unsuffixed names and return CORE.
 */
#include "gl/extensions/arb_vertex_array_object.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLBINDVERTEXARRAYPROC glBindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays = nullptr;
PFNGLGENVERTEXARRAYSPROC glGenVertexArrays = nullptr;
PFNGLISVERTEXARRAYPROC glIsVertexArray = nullptr;

namespace {

void load_core()
{
    load_proc(glBindVertexArray, "glBindVertexArray");
    load_proc(glDeleteVertexArrays, "glDeleteVertexArrays");
    load_proc(glGenVertexArrays, "glGenVertexArrays");
    load_proc(glIsVertexArray, "glIsVertexArray");
}

void load_extension()
{
    load_proc(glBindVertexArray, "glBindVertexArrayAPPLE");
    load_proc(glDeleteVertexArrays, "glDeleteVertexArraysAPPLE");
    load_proc(glGenVertexArrays, "glGenVertexArraysAPPLE");
    load_proc(glIsVertexArray, "glIsVertexArrayAPPLE");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_vertex_array_object"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_vertex_array_object")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    // Kept last so the APPLE functions are used only when no core-named ones are offered. A 2.1
    // context listing just this extension returns EXTENSION, with glBindVertexArray holding
    // glBindVertexArrayAPPLE.
    if (is_supported("GL_APPLE_vertex_array_object")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_vertex_array_object("GL_ARB_vertex_array_object", init);

} // namespace Qor::GL
