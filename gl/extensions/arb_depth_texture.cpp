/*
 * Decides whether depth textures are supported, and at which level.
 */
#include "gl/extensions/arb_depth_texture.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_depth_texture"))
        return Extension::UNSUPPORTED;
    // Tested before the extension string, so a 1.4 context that also lists the extension reports
    // CORE.
    if (check_version(Version(1, 4), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_depth_texture"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_depth_texture("GL_ARB_depth_texture", init);

} // namespace Qor::GL
