/*
 * Works out the support level for explicit attribute locations. There are no pointers to load,
 * because the feature is shader source syntax rather than API calls.
 */
#include "gl/extensions/arb_explicit_attrib_location.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_explicit_attrib_location"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 0), Version()))
        return Extension::CORE;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_explicit_attrib_location("GL_ARB_explicit_attrib_location", init);

} // namespace Qor::GL
