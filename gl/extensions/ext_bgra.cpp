/*
 * Decides whether BGRA pixel formats may be used, from version 1.2 or the driver's list; there are
 * no functions to load, so only the level matters.
 */
#include "gl/extensions/ext_bgra.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_bgra"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 2), Version()))
        return Extension::CORE;
    if (is_supported("GL_EXT_bgra"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_bgra("GL_EXT_bgra", init);

} // namespace Qor::GL
