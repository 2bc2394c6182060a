/*
 * Reports anisotropic filtering from the driver's list alone; is_supported already rejects a
 * disabled name, and no version makes it CORE here.
 */
#include "gl/extensions/ext_texture_filter_anisotropic.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_supported("GL_EXT_texture_filter_anisotropic"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture_filter_anisotropic("GL_EXT_texture_filter_anisotropic", init);

} // namespace Qor::GL
