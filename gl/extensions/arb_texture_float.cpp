/*
 * Reports floating-point texture support: core from GL 3.0, otherwise by extension. Only new
 * internal formats are involved, so there is nothing to load.
 */
#include "gl/extensions/arb_texture_float.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_texture_float"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 0), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_texture_float"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_texture_float("GL_ARB_texture_float", init);

} // namespace Qor::GL
