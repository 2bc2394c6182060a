/*
 * Finds glDrawBuffers, taking the core name from GL 2.0 on and the ARB-suffixed name otherwise,
 * and reports through ARB_draw_buffers which route was used.
 */
#include "gl/extensions/arb_draw_buffers.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLDRAWBUFFERSPROC glDrawBuffers = nullptr;

namespace {

void load_core()
{
    load_proc(glDrawBuffers, "glDrawBuffers");
}

void load_extension()
{
    // Fills the same pointer as the core path, so callers use one name either way.
    load_proc(glDrawBuffers, "glDrawBuffersARB");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_draw_buffers"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(2, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_ARB_draw_buffers")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_draw_buffers("GL_ARB_draw_buffers", init);

} // namespace Qor::GL
