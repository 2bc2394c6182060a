/*
 * Renders the options into the exception text at construction, laid out like a designated
 * initialiser with the version as major.minor. The object keeps the text alone, and the arguments
 * must stay in placeholder order.
 */
#include "graphics/unsupported_gl_mode.h"

#include "strings/formatter.h"

namespace Qor::Graphics {

unsupported_gl_mode::unsupported_gl_mode(const GLOptions &options)
    : std::runtime_error(format("{ .alpha=%s, .stencil=%s, .doublebuffer=%s, .multisample=%d, "
                                ".forward_compatible=%s, .core_profile=%s, .gl_version=%d.%d }",
                                options.alpha, options.stencil, options.doublebuffer,
                                options.multisample, options.forward_compatible,
                                options.core_profile, options.gl_version_major,
                                options.gl_version_minor))
{}

} // namespace Qor::Graphics
