/*
 * Resolves the calls that select the active texture unit, from GL 1.3 or the ARB extension.
 */
#include "gl/extensions/arb_multitexture.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// The leading :: picks the prototype from the GL headers. Without it the name would find this
// namespace's own pointer, already declared by the header, and the type would be a pointer to a
// pointer.
decltype(&::glActiveTexture) glActiveTexture = nullptr;
decltype(&::glClientActiveTexture) glClientActiveTexture = nullptr;

namespace {

void load_core()
{
    load_proc(glActiveTexture, "glActiveTexture");
    load_proc(glClientActiveTexture, "glClientActiveTexture");
}

void load_extension()
{
    load_proc(glActiveTexture, "glActiveTextureARB");
    load_proc(glClientActiveTexture, "glClientActiveTextureARB");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_multitexture"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 3), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_ARB_multitexture")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_multitexture("GL_ARB_multitexture", init);

} // namespace Qor::GL
