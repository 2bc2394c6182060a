/*
 * Reports a feature without entry points, tied to the version and profile.
 */
#include "gl/extensions/qor_clipping.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_QOR_clipping"))
        return Extension::UNSUPPORTED;
    // The 3.2 bound excludes core contexts; compatibility contexts keep the feature.
    if (check_version(Version(1, 1), Version(3, 2)))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension QOR_clipping("GL_QOR_clipping", init);

} // namespace Qor::GL
