/*
 * Resolves glVertexAttribDivisor, which sets how many instances share one attribute value, from GL
 * 3.3 or from the ARB extension.
 */
#include "gl/extensions/arb_instanced_arrays.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor = nullptr;

namespace {

void load_core()
{
    load_proc(glVertexAttribDivisor, "glVertexAttribDivisor");
}

void load_extension()
{
    load_proc(glVertexAttribDivisor, "glVertexAttribDivisorARB");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_instanced_arrays"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 3), Version())) {
        load_core();
        return Extension::CORE;
    }
    // A 3.2 context listing the extension lands here: the pointer gets the ARB function and the
    // level is EXTENSION.
    if (is_supported("GL_ARB_instanced_arrays")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_instanced_arrays("GL_ARB_instanced_arrays", init);

} // namespace Qor::GL
