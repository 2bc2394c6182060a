#include "gl/extensions/ext_blend_subtract.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_blend_subtract"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version()))
        return Extension::CORE;
    if (is_supported("GL_EXT_blend_subtract"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_blend_subtract("GL_EXT_blend_subtract", init);

} // namespace Qor::GL
