/*
 * Reports texture swizzle support, which needs no new functions.
 */
#include "gl/extensions/arb_texture_swizzle.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_texture_swizzle"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_texture_swizzle"))
        return Extension::CORE;
    if (check_version(Version(3, 3), Version()))
        return Extension::CORE;
    // Last resort: a 3.2 context listing only the EXT form returns EXTENSION. Disabling the ARB
    // name rules this out too, because that test comes first.
    if (is_supported("GL_EXT_texture_swizzle"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_texture_swizzle("GL_ARB_texture_swizzle", init);

} // namespace Qor::GL
