/*
 * Loads the framebuffer and renderbuffer functions on the first test of EXT_framebuffer_object.
 * The init function goes through three sources in order: the GL_ARB_framebuffer_object listing,
 * the 3.0 version check and the EXT listing. The first two share the unsuffixed names and report
 * CORE, the last uses the suffixed names and reports EXTENSION. All of them write the same
 * pointers, so code that draws into framebuffers stays the same whichever was found.
 */
#include "gl/extensions/ext_framebuffer_object.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// These start out null, and init leaves the whole group untouched when it finds no source.
PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE1DPROC glFramebufferTexture1D = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
PFNGLFRAMEBUFFERTEXTURE3DPROC glFramebufferTexture3D = nullptr;
PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
// Mipmap generation comes with the framebuffer object extensions, so this pointer is loaded by
// EXT_framebuffer_object and not by a texture feature.
PFNGLGENERATEMIPMAPPROC glGenerateMipmap = nullptr;
PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC glGetFramebufferAttachmentParameteriv = nullptr;
PFNGLGETRENDERBUFFERPARAMETERIVPROC glGetRenderbufferParameteriv = nullptr;
PFNGLISFRAMEBUFFERPROC glIsFramebuffer = nullptr;
PFNGLISRENDERBUFFERPROC glIsRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;

namespace {

void load_core()
{
    load_proc(glBindFramebuffer, "glBindFramebuffer");
    load_proc(glBindRenderbuffer, "glBindRenderbuffer");
    load_proc(glCheckFramebufferStatus, "glCheckFramebufferStatus");
    load_proc(glDeleteFramebuffers, "glDeleteFramebuffers");
    load_proc(glDeleteRenderbuffers, "glDeleteRenderbuffers");
    load_proc(glFramebufferRenderbuffer, "glFramebufferRenderbuffer");
    load_proc(glFramebufferTexture1D, "glFramebufferTexture1D");
    load_proc(glFramebufferTexture2D, "glFramebufferTexture2D");
    load_proc(glFramebufferTexture3D, "glFramebufferTexture3D");
    load_proc(glGenFramebuffers, "glGenFramebuffers");
    load_proc(glGenRenderbuffers, "glGenRenderbuffers");
    load_proc(glGenerateMipmap, "glGenerateMipmap");
    load_proc(glGetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv");
    load_proc(glGetRenderbufferParameteriv, "glGetRenderbufferParameteriv");
    load_proc(glIsFramebuffer, "glIsFramebuffer");
    load_proc(glIsRenderbuffer, "glIsRenderbuffer");
    load_proc(glRenderbufferStorage, "glRenderbufferStorage");
}

// Each pointer keeps its core type although the function comes from the EXT extension; load_proc
// casts whatever address it gets, so the compiler cannot check that pointer and name belong
// together.
void load_extension()
{
    load_proc(glBindFramebuffer, "glBindFramebufferEXT");
    load_proc(glBindRenderbuffer, "glBindRenderbufferEXT");
    load_proc(glCheckFramebufferStatus, "glCheckFramebufferStatusEXT");
    load_proc(glDeleteFramebuffers, "glDeleteFramebuffersEXT");
    load_proc(glDeleteRenderbuffers, "glDeleteRenderbuffersEXT");
    load_proc(glFramebufferRenderbuffer, "glFramebufferRenderbufferEXT");
    load_proc(glFramebufferTexture1D, "glFramebufferTexture1DEXT");
    load_proc(glFramebufferTexture2D, "glFramebufferTexture2DEXT");
    load_proc(glFramebufferTexture3D, "glFramebufferTexture3DEXT");
    load_proc(glGenFramebuffers, "glGenFramebuffersEXT");
    load_proc(glGenRenderbuffers, "glGenRenderbuffersEXT");
    load_proc(glGenerateMipmap, "glGenerateMipmapEXT");
    load_proc(glGetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameterivEXT");
    load_proc(glGetRenderbufferParameteriv, "glGetRenderbufferParameterivEXT");
    load_proc(glIsFramebuffer, "glIsFramebufferEXT");
    load_proc(glIsRenderbuffer, "glIsRenderbufferEXT");
    load_proc(glRenderbufferStorage, "glRenderbufferStorageEXT");
}

Extension::SupportLevel init()
{
    if (is_disabled("GL_EXT_framebuffer_object"))
        return Extension::UNSUPPORTED;
    // Asked before the EXT listing because a driver may list both: a 2.1 context with both
    // extensions loads glBindFramebuffer, not glBindFramebufferEXT, and reports CORE.
    if (is_supported("GL_ARB_framebuffer_object")) {
        load_core();
        return Extension::CORE;
    }
    // Catches a 3.0 context where the ARB name is not listed or has been disabled; disabling only
    // GL_ARB_framebuffer_object therefore does not switch this feature off there.
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_framebuffer_object")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_framebuffer_object("GL_EXT_framebuffer_object", init);

} // namespace Qor::GL
