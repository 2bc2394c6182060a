/*
 * Reports whether pixel unpacking can read part of a larger image; only the 1.1 version check
 * grants it, and the driver's list is not asked.
 */
#include "gl/extensions/ext_unpack_subimage.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_unpack_subimage"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 1), Version()))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_unpack_subimage("GL_EXT_unpack_subimage", init);

} // namespace Qor::GL
