/*
 * Offers primitive restart through the driver's NV extension alone, so the level is EXTENSION or
 * UNSUPPORTED and no version is consulted.
 */
#include "gl/extensions/nv_primitive_restart.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLPRIMITIVERESTARTINDEXNVPROC glPrimitiveRestartIndexNV = nullptr;
PFNGLPRIMITIVERESTARTNVPROC glPrimitiveRestartNV = nullptr;

namespace {

void load_extension()
{
    load_proc(glPrimitiveRestartIndexNV, "glPrimitiveRestartIndexNV");
    load_proc(glPrimitiveRestartNV, "glPrimitiveRestartNV");
}

Extension::SupportLevel init()
{
    // Needs no is_disabled() check, because is_supported() is already false for a disabled name.
    if (is_supported("GL_NV_primitive_restart")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension NV_primitive_restart("GL_NV_primitive_restart", init);

} // namespace Qor::GL
