/*
 * Loads the three-dimensional texture upload functions on the first test of EXT_texture3D, from
 * the core names at version 1.2 or the EXT names of the extension.
 */
#include "gl/extensions/ext_texture3d.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

decltype(&::glTexImage3D) glTexImage3D = nullptr;
decltype(&::glTexSubImage3D) glTexSubImage3D = nullptr;

namespace {

void load_core()
{
    load_proc(glTexImage3D, "glTexImage3D");
    load_proc(glTexSubImage3D, "glTexSubImage3D");
}

void load_extension()
{
    load_proc(glTexImage3D, "glTexImage3DEXT");
    load_proc(glTexSubImage3D, "glTexSubImage3DEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_texture3D"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 2), Version())) {
        load_core();
        return Extension::CORE;
    }
    // The lookup is an exact match, so the capital D in the extension name matters.
    if (is_supported("GL_EXT_texture3D")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture3D("GL_EXT_texture3D", init);

} // namespace Qor::GL
