/*
 * Loads glRenderbufferStorageMultisample at the first test of EXT_framebuffer_multisample. The
 * core name is used when the driver lists GL_ARB_framebuffer_object or the context passes the 3.0
 * check, and the EXT name when only the EXT extension is found.
 */
#include "gl/extensions/ext_framebuffer_multisample.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC glRenderbufferStorageMultisample = nullptr;

namespace {

void load_core()
{
    load_proc(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisample");
}

void load_extension()
{
    load_proc(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_framebuffer_multisample"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_framebuffer_object")) {
        load_core();
        return Extension::CORE;
    }
    // Still needed after the ARB test, because disabling GL_ARB_framebuffer_object makes that test
    // fail even on a 3.0 context.
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_framebuffer_multisample")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_framebuffer_multisample("GL_EXT_framebuffer_multisample", init);

} // namespace Qor::GL
