/*
 * Decides whether stencil textures are available; there is nothing to load.
 */
#include "gl/extensions/oes_texture_stencil8.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_OES_texture_stencil8"))
        return Extension::UNSUPPORTED;
    // Reported as CORE even when it comes from the ARB extension on an older version.
    if (is_supported("GL_ARB_texture_stencil8"))
        return Extension::CORE;
    if (check_version(Version(3, 0), Version()))
        return Extension::CORE;
    // Reached below 3.0, where framebuffer objects are an extension.
    if (check_version(Version(1, 1), Version()) && is_supported("GL_EXT_framebuffer_object"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension OES_texture_stencil8("GL_OES_texture_stencil8", init);

} // namespace Qor::GL
