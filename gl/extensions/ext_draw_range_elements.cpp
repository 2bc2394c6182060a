/*
 * Loads glDrawRangeElements on the first test of EXT_draw_range_elements, by its core name at
 * version 1.2 or its EXT name where only the extension is listed.
 */
#include "gl/extensions/ext_draw_range_elements.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// The leading :: selects the global function's type; without it the name would mean the pointer
// declared in the header.
decltype(&::glDrawRangeElements) glDrawRangeElements = nullptr;

namespace {

void load_core()
{
    load_proc(glDrawRangeElements, "glDrawRangeElements");
}

void load_extension()
{
    load_proc(glDrawRangeElements, "glDrawRangeElementsEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_draw_range_elements"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 2), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_draw_range_elements")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_draw_range_elements("GL_EXT_draw_range_elements", init);

} // namespace Qor::GL
