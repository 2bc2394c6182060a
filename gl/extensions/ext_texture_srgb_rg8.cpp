/*
 * Reports the two-channel sRGB texture format, which has no version check and so is EXTENSION or
 * UNSUPPORTED, with nothing to load.
 */
#include "gl/extensions/ext_texture_srgb_rg8.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_texture_sRGB_RG8"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_EXT_texture_sRGB_RG8"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture_sRGB_RG8("GL_EXT_texture_sRGB_RG8", init);

} // namespace Qor::GL
