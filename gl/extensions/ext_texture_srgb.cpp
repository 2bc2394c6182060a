/*
 * Decides whether sRGB textures may be used: CORE at version 2.1, EXTENSION where an older context
 * lists the name, with no functions to load.
 */
#include "gl/extensions/ext_texture_srgb.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_texture_sRGB"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(2, 1), Version()))
        return Extension::CORE;
    if (is_supported("GL_EXT_texture_sRGB"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture_sRGB("GL_EXT_texture_sRGB", init);

} // namespace Qor::GL
