/*
 * Reports sized internal formats as core from GL 1.4 on; there are no functions to load.
 */
#include "gl/extensions/oes_required_internalformat.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_OES_required_internalformat"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version()))
        return Extension::CORE;
    // Below 1.4 both extensions are needed, and one alone leaves the feature unsupported.
    if (is_supported("GL_EXT_texture") && is_supported("GL_ARB_depth_texture"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension OES_required_internalformat("GL_OES_required_internalformat", init);

} // namespace Qor::GL
