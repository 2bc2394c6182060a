/*
 * Loads glBlendEquation when EXT_blend_minmax is first tested, under its core name at version 1.4
 * or its EXT name from the extension.
 */
#include "gl/extensions/ext_blend_minmax.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// EXT_blend_subtract loads this same pointer, so a non-null value does not prove that this feature
// is supported.
decltype(&::glBlendEquation) glBlendEquation = nullptr;

namespace {

void load_core()
{
    load_proc(glBlendEquation, "glBlendEquation");
}

void load_extension()
{
    load_proc(glBlendEquation, "glBlendEquationEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_blend_minmax"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_blend_minmax")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_blend_minmax("GL_EXT_blend_minmax", init);

} // namespace Qor::GL
