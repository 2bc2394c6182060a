/*
 * Resolves the calls for mapping part of a buffer and flushing written pieces of it.
 */
#include "gl/extensions/arb_map_buffer_range.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLFLUSHMAPPEDBUFFERRANGEPROC glFlushMappedBufferRange = nullptr;
PFNGLMAPBUFFERRANGEPROC glMapBufferRange = nullptr;

namespace {

void load_core()
{
    load_proc(glFlushMappedBufferRange, "glFlushMappedBufferRange");
    load_proc(glMapBufferRange, "glMapBufferRange");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_map_buffer_range"))
        return Extension::UNSUPPORTED;
    // The extension defines its functions without a suffix, so both this test and the version test
    // load the same names and return CORE, even on a 2.1 context.
    if (is_supported("GL_ARB_map_buffer_range")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_map_buffer_range("GL_ARB_map_buffer_range", init);

} // namespace Qor::GL
