/*
 * Provides one-dimensional texture uploads from GL 1.1 on, with a partial fallback for 1.0.
 */
#include "gl/extensions/qor_texture1d.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

decltype(&::glTexImage1D) glTexImage1D = nullptr;
decltype(&::glTexSubImage1D) glTexSubImage1D = nullptr;

namespace {

void load_core()
{
    load_proc(glTexImage1D, "glTexImage1D");
    load_proc(glTexSubImage1D, "glTexSubImage1D");
}

// Leaves glTexImage1D null, so callers must check that pointer when the level is EXTENSION.
void load_extension()
{
    // Only the sub-image upload exists as an extension.
    load_proc(glTexSubImage1D, "glTexSubImage1DEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_QOR_texture1D"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 1), Version())) {
        load_core();
        return Extension::CORE;
    }
    // Reached with GL 1.0 alone, since 1.1 has returned above; both extensions must be present.
    if (check_version(Version(1, 0), Version()) && is_supported("GL_ARB_internalformat_query2") && is_supported("GL_EXT_subtexture")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension QOR_texture1D("GL_QOR_texture1D", init);

} // namespace Qor::GL
