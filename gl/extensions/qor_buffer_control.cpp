/*
 * Loads the draw and read buffer selectors, available from GL 1.0 on.
 */
#include "gl/extensions/qor_buffer_control.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// The namespace's pointers share their names with the global GL functions, so unqualified calls
// inside Qor::GL go through the pointers.
decltype(&::glDrawBuffer) glDrawBuffer = nullptr;
decltype(&::glReadBuffer) glReadBuffer = nullptr;

namespace {

void load_core()
{
    load_proc(glDrawBuffer, "glDrawBuffer");
    load_proc(glReadBuffer, "glReadBuffer");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_QOR_buffer_control"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(1, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension QOR_buffer_control("GL_QOR_buffer_control", init);

} // namespace Qor::GL
