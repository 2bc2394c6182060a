/*
 * Reports whether fragment shaders are core (GL 2.0 on), extension-only or absent. It loads
 * nothing: the calls that create and compile shaders are resolved by ARB_shader_objects.
 */
#include "gl/extensions/arb_fragment_shader.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

namespace {

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_fragment_shader"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(2, 0), Version()))
        return Extension::CORE;
    if (is_supported("GL_ARB_fragment_shader"))
        return Extension::EXTENSION;
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_fragment_shader("GL_ARB_fragment_shader", init);

} // namespace Qor::GL
