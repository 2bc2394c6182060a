/*
 * Resolves the calls that allocate immutable texture storage, one for each dimensionality.
 */
#include "gl/extensions/arb_texture_storage.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLTEXSTORAGE1DPROC glTexStorage1D = nullptr;
PFNGLTEXSTORAGE2DPROC glTexStorage2D = nullptr;
PFNGLTEXSTORAGE3DPROC glTexStorage3D = nullptr;

namespace {

void load_core()
{
    load_proc(glTexStorage1D, "glTexStorage1D");
    load_proc(glTexStorage2D, "glTexStorage2D");
    load_proc(glTexStorage3D, "glTexStorage3D");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_texture_storage"))
        return Extension::UNSUPPORTED;
    // The ARB functions carry no suffix, so one loader serves both tests. A 3.3 context listing
    // the extension gets CORE here, without reaching the 4.2 test.
    if (is_supported("GL_ARB_texture_storage")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(4, 2), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_texture_storage("GL_ARB_texture_storage", init);

} // namespace Qor::GL
