/*
 * Resolves the calls for finding uniform blocks, querying their layout and binding buffers to
 * them. Either the listed extension or GL 3.1 is enough, and both lead to the same loader and the
 * same CORE result.
 */
#include "gl/extensions/arb_uniform_buffer_object.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// These two attach a buffer to an indexed binding point; glUniformBlockBinding points a program's
// block at that same index.
PFNGLBINDBUFFERBASEPROC glBindBufferBase = nullptr;
PFNGLBINDBUFFERRANGEPROC glBindBufferRange = nullptr;
PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC glGetActiveUniformBlockName = nullptr;
PFNGLGETACTIVEUNIFORMBLOCKIVPROC glGetActiveUniformBlockiv = nullptr;
PFNGLGETACTIVEUNIFORMSIVPROC glGetActiveUniformsiv = nullptr;
PFNGLGETINTEGERI_VPROC glGetIntegeri_v = nullptr;
PFNGLGETUNIFORMBLOCKINDEXPROC glGetUniformBlockIndex = nullptr;
PFNGLGETUNIFORMINDICESPROC glGetUniformIndices = nullptr;
PFNGLUNIFORMBLOCKBINDINGPROC glUniformBlockBinding = nullptr;

namespace {

void load_core()
{
    load_proc(glBindBufferBase, "glBindBufferBase");
    load_proc(glBindBufferRange, "glBindBufferRange");
    load_proc(glGetActiveUniformBlockName, "glGetActiveUniformBlockName");
    load_proc(glGetActiveUniformBlockiv, "glGetActiveUniformBlockiv");
    load_proc(glGetActiveUniformsiv, "glGetActiveUniformsiv");
    load_proc(glGetIntegeri_v, "glGetIntegeri_v");
    load_proc(glGetUniformBlockIndex, "glGetUniformBlockIndex");
    load_proc(glGetUniformIndices, "glGetUniformIndices");
    load_proc(glUniformBlockBinding, "glUniformBlockBinding");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_uniform_buffer_object"))
        return Extension::UNSUPPORTED;
    // The extension's functions have no ARB suffix, so a 3.0 context that lists it can use the
    // core names. EXTENSION is therefore never returned.
    if (is_supported("GL_ARB_uniform_buffer_object")) {
        load_core();
        return Extension::CORE;
    }
    if (check_version(Version(3, 1), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_uniform_buffer_object("GL_ARB_uniform_buffer_object", init);

} // namespace Qor::GL
