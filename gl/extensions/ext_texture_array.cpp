/*
 * Loads glFramebufferTextureLayer, which attaches one layer of a texture to a framebuffer, when
 * EXT_texture_array is first tested; the core name is taken at version 3.0, the EXT name from the
 * extension.
 */
#include "gl/extensions/ext_texture_array.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLFRAMEBUFFERTEXTURELAYERPROC glFramebufferTextureLayer = nullptr;

namespace {

void load_core()
{
    load_proc(glFramebufferTextureLayer, "glFramebufferTextureLayer");
}

void load_extension()
{
    load_proc(glFramebufferTextureLayer, "glFramebufferTextureLayerEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_texture_array"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_texture_array")) {
        load_extension();
        return Extension::EXTENSION;
    }
    // Neither loader ran, so the pointer is left as it was.
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_texture_array("GL_EXT_texture_array", init);

} // namespace Qor::GL
