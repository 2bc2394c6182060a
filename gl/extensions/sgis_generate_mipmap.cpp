/*
 * Reports automatic mipmap generation from the version or the driver's extension list.
 */
#include "gl/extensions/sgis_generate_mipmap.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_SGIS_generate_mipmap"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 4), Version(3, 2)))
        return Extension::CORE;
    // Also reached when a core context fails the range above, so a listed extension can still
    // count there.
    if (is_supported("GL_SGIS_generate_mipmap"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension SGIS_generate_mipmap("GL_SGIS_generate_mipmap", init);

} // namespace Qor::GL
