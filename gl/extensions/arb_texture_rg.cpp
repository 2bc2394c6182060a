/*
 * Reports one- and two-channel texture formats as core, whether GL_ARB_texture_rg is listed or the
 * context is 3.0 or later; EXTENSION is never returned.
 */
#include "gl/extensions/arb_texture_rg.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_texture_rg"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_texture_rg"))
        return Extension::CORE;
    if (check_version(Version(3, 0), Version()))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_texture_rg("GL_ARB_texture_rg", init);

} // namespace Qor::GL
