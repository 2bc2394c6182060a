/*
 * Reports cube map support: core from GL 1.3, otherwise by extension. Cube maps add targets and
 * tokens to existing texture calls, so there are no pointers to resolve.
 */
#include "gl/extensions/arb_texture_cube_map.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_texture_cube_map"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 3), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_texture_cube_map"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_texture_cube_map("GL_ARB_texture_cube_map", init);

} // namespace Qor::GL
