/*
 * Reports the single-channel sRGB texture format from the driver's list alone; it never reaches
 * CORE and loads no functions.
 */
#include "gl/extensions/ext_texture_srgb_r8.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_texture_sRGB_R8"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_EXT_texture_sRGB_R8"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture_sRGB_R8("GL_EXT_texture_sRGB_R8", init);

} // namespace Qor::GL
