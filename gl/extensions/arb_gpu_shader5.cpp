/*
 * Reports GL_ARB_gpu_shader5 as core if it is listed or the context is 4.0 or later. No entry
 * points are needed for this feature.
 */
#include "gl/extensions/arb_gpu_shader5.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_gpu_shader5"))
        return Extension::UNSUPPORTED;
    if (is_supported("GL_ARB_gpu_shader5"))
        return Extension::CORE;
    if (check_version(Version(4, 0), Version()))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_gpu_shader5("GL_ARB_gpu_shader5", init);

} // namespace Qor::GL
