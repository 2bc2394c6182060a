/*
 * Resolves the two entry points used with geometry shaders, under unsuffixed names from GL 3.2 on
 * and ARB names otherwise.
 */
#include "gl/extensions/arb_geometry_shader4.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLFRAMEBUFFERTEXTUREPROC glFramebufferTexture = nullptr;
PFNGLPROGRAMPARAMETERIPROC glProgramParameteri = nullptr;

namespace {

void load_core()
{
    load_proc(glFramebufferTexture, "glFramebufferTexture");
    load_proc(glProgramParameteri, "glProgramParameteri");
}

void load_extension()
{
    load_proc(glFramebufferTexture, "glFramebufferTextureARB");
    load_proc(glProgramParameteri, "glProgramParameteriARB");
}

// The returned level matters beyond the pointers: core geometry shaders declare their primitive
// types in GLSL layouts, while the ARB form sets them through glProgramParameteri before linking.
Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_geometry_shader4"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 2), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_ARB_geometry_shader4")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_geometry_shader4("GL_ARB_geometry_shader4", init);

} // namespace Qor::GL
