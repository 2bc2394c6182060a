/*
 * Resolves the two instanced draw calls and reports how they were found. From GL 3.1 the
 * unsuffixed names are used, below that the ARB ones if the extension is present. If neither
 * applies, both pointers stay null.
 */
#include "gl/extensions/arb_draw_instanced.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC glDrawElementsInstanced = nullptr;

namespace {

void load_core()
{
    load_proc(glDrawArraysInstanced, "glDrawArraysInstanced");
    load_proc(glDrawElementsInstanced, "glDrawElementsInstanced");
}

void load_extension()
{
    load_proc(glDrawArraysInstanced, "glDrawArraysInstancedARB");
    load_proc(glDrawElementsInstanced, "glDrawElementsInstancedARB");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_draw_instanced"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 1), Version())) {
        load_core();
        return Extension::CORE;
    }
    // Reached only when the version test fails, for example on a 3.0 context that lists the
    // extension.
    if (is_supported("GL_ARB_draw_instanced")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_draw_instanced("GL_ARB_draw_instanced", init);

} // namespace Qor::GL
