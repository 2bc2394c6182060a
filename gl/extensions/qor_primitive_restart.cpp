/*
 * Offers primitive restart as GL 3.1 defines it. There is no extension fallback: below 3.1 the
 * feature is unsupported, and NV_primitive_restart is a separate feature with its own functions.
 */
#include "gl/extensions/qor_primitive_restart.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLPRIMITIVERESTARTINDEXPROC glPrimitiveRestartIndex = nullptr;

namespace {

void load_core()
{
    load_proc(glPrimitiveRestartIndex, "glPrimitiveRestartIndex");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_QOR_primitive_restart"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 1), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension QOR_primitive_restart("GL_QOR_primitive_restart", init);

} // namespace Qor::GL
