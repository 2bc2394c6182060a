/*
 * Loads glBlitFramebuffer when the feature is first tested, trying two sources for the core name
 * before the EXT one.
 */
#include "gl/extensions/ext_framebuffer_blit.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;

namespace {

void load_core()
{
    load_proc(glBlitFramebuffer, "glBlitFramebuffer");
}

void load_extension()
{
    load_proc(glBlitFramebuffer, "glBlitFramebufferEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_framebuffer_blit"))
        return Extension::UNSUPPORTED;
    // GL_ARB_framebuffer_object defines the function without a suffix, so a 2.1 context that lists
    // it loads the core name and reports CORE.
    if (is_supported("GL_ARB_framebuffer_object")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_framebuffer_blit")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_framebuffer_blit("GL_EXT_framebuffer_blit", init);

} // namespace Qor::GL
