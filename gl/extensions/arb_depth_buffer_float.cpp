/*
 * Decides whether float depth buffers are supported.
 */
#include "gl/extensions/arb_depth_buffer_float.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    // Asked first, so that disabling wins over both the extension string and the version. Either
    // of those gives CORE.
    if (is_disabled("GL_ARB_depth_buffer_float"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_depth_buffer_float"))
        return Extension::CORE;
    if (check_version(Version(3, 0), Version()))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_depth_buffer_float("GL_ARB_depth_buffer_float", init);

} // namespace Qor::GL
