#include "gl/extensions/ext_blend_subtract.h"

#include "gl/extensions/ext_blend_minmax.h"
#include "gl/extensions/version.h"

namespace Qor::GL {

// The blend equation entry point is shared with GL_EXT_blend_minmax, which may be missing or
// switched off where this one is present.

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_blend_subtract"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version())) {
        load_proc(glBlendEquation, "glBlendEquation");
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_blend_subtract")) {
        load_proc(glBlendEquation, "glBlendEquationEXT");
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_blend_subtract("GL_EXT_blend_subtract", init);

} // namespace Qor::GL
