/*
 * Reports depth comparison textures as core from GL 1.4, or as an extension below that. They use
 * existing texture calls, so nothing is loaded.
 */
#include "gl/extensions/arb_shadow.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_shadow"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_shadow"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_shadow("GL_ARB_shadow", init);

} // namespace Qor::GL
