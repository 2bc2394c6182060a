/*
 * Resolves the calls that separate the layout of vertex attributes from the buffers that feed
 * them.
 */
#include "gl/extensions/arb_vertex_attrib_binding.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLBINDVERTEXBUFFERPROC glBindVertexBuffer = nullptr;
PFNGLVERTEXATTRIBBINDINGPROC glVertexAttribBinding = nullptr;
PFNGLVERTEXATTRIBFORMATPROC glVertexAttribFormat = nullptr;
PFNGLVERTEXATTRIBIFORMATPROC glVertexAttribIFormat = nullptr;
PFNGLVERTEXATTRIBLFORMATPROC glVertexAttribLFormat = nullptr;
PFNGLVERTEXBINDINGDIVISORPROC glVertexBindingDivisor = nullptr;

namespace {

void load_core()
{
    load_proc(glBindVertexBuffer, "glBindVertexBuffer");
    load_proc(glVertexAttribBinding, "glVertexAttribBinding");
    load_proc(glVertexAttribFormat, "glVertexAttribFormat");
    load_proc(glVertexAttribIFormat, "glVertexAttribIFormat");
    load_proc(glVertexAttribLFormat, "glVertexAttribLFormat");
    load_proc(glVertexBindingDivisor, "glVertexBindingDivisor");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_vertex_attrib_binding"))
        return Extension::UNSUPPORTED;
    // The names are unsuffixed in the extension as well, so a 4.2 context listing it loads the
    // same functions as a 4.3 one and also returns CORE.
    if (is_supported("GL_ARB_vertex_attrib_binding")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(4, 3), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_vertex_attrib_binding("GL_ARB_vertex_attrib_binding", init);

} // namespace Qor::GL
