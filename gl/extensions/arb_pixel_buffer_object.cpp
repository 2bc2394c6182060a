/*
 * Reports pixel buffer object support: core from GL 2.1, otherwise by extension. Nothing is
 * loaded, since the feature adds binding targets to the existing buffer object calls.
 */
#include "gl/extensions/arb_pixel_buffer_object.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_pixel_buffer_object"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(2, 1), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_pixel_buffer_object"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_pixel_buffer_object("GL_ARB_pixel_buffer_object", init);

} // namespace Qor::GL
