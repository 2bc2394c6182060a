/*
 * Resolves the GLSL shader, program and uniform calls into one set of pointers with core names. On
 * GL 2.0 or later init loads the unsuffixed functions; on older contexts that list
 * GL_ARB_shader_objects it loads the ARB functions into the same pointers. Callers therefore write
 * the same code for both, and consult the support level only to learn whether the calls exist and
 * which kind they are. A context that passes neither test leaves the pointers untouched.
 */
#include "gl/extensions/arb_shader_objects.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// These nullptr values are constant initializers, set before any dynamic initialization, so
// constructing the Extension object below cannot be followed by a reset of pointers already
// loaded.
PFNGLATTACHSHADERPROC glAttachShader = nullptr;
PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
PFNGLCREATEPROGRAMPROC glCreateProgram = nullptr;
PFNGLCREATESHADERPROC glCreateShader = nullptr;
PFNGLDELETEPROGRAMPROC glDeleteProgram = nullptr;
PFNGLDELETESHADERPROC glDeleteShader = nullptr;
PFNGLDETACHSHADERPROC glDetachShader = nullptr;
PFNGLGETACTIVEUNIFORMPROC glGetActiveUniform = nullptr;
PFNGLGETATTACHEDSHADERSPROC glGetAttachedShaders = nullptr;
PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog = nullptr;
PFNGLGETPROGRAMIVPROC glGetProgramiv = nullptr;
PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog = nullptr;
PFNGLGETSHADERSOURCEPROC glGetShaderSource = nullptr;
PFNGLGETSHADERIVPROC glGetShaderiv = nullptr;
PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
PFNGLGETUNIFORMFVPROC glGetUniformfv = nullptr;
PFNGLGETUNIFORMIVPROC glGetUniformiv = nullptr;
PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
PFNGLUNIFORM1FPROC glUniform1f = nullptr;
PFNGLUNIFORM1FVPROC glUniform1fv = nullptr;
PFNGLUNIFORM1IPROC glUniform1i = nullptr;
PFNGLUNIFORM1IVPROC glUniform1iv = nullptr;
PFNGLUNIFORM2FPROC glUniform2f = nullptr;
PFNGLUNIFORM2FVPROC glUniform2fv = nullptr;
PFNGLUNIFORM2IPROC glUniform2i = nullptr;
PFNGLUNIFORM2IVPROC glUniform2iv = nullptr;
PFNGLUNIFORM3FPROC glUniform3f = nullptr;
PFNGLUNIFORM3FVPROC glUniform3fv = nullptr;
PFNGLUNIFORM3IPROC glUniform3i = nullptr;
PFNGLUNIFORM3IVPROC glUniform3iv = nullptr;
PFNGLUNIFORM4FPROC glUniform4f = nullptr;
PFNGLUNIFORM4FVPROC glUniform4fv = nullptr;
PFNGLUNIFORM4IPROC glUniform4i = nullptr;
PFNGLUNIFORM4IVPROC glUniform4iv = nullptr;
PFNGLUNIFORMMATRIX2FVPROC glUniformMatrix2fv = nullptr;
PFNGLUNIFORMMATRIX3FVPROC glUniformMatrix3fv = nullptr;
PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv = nullptr;
PFNGLUSEPROGRAMPROC glUseProgram = nullptr;
PFNGLVALIDATEPROGRAMPROC glValidateProgram = nullptr;

namespace {

// Each string must match its pointer exactly: the name is looked up at run time, so the compiler
// cannot notice a mismatch. A pointer added here needs an entry in load_extension too, or it stays
// null on the extension path.
void load_core()
{
    load_proc(glAttachShader, "glAttachShader");
    load_proc(glCompileShader, "glCompileShader");
    load_proc(glCreateProgram, "glCreateProgram");
    load_proc(glCreateShader, "glCreateShader");
    load_proc(glDeleteProgram, "glDeleteProgram");
    load_proc(glDeleteShader, "glDeleteShader");
    load_proc(glDetachShader, "glDetachShader");
    load_proc(glGetActiveUniform, "glGetActiveUniform");
    load_proc(glGetAttachedShaders, "glGetAttachedShaders");
    load_proc(glGetProgramInfoLog, "glGetProgramInfoLog");
    load_proc(glGetProgramiv, "glGetProgramiv");
    load_proc(glGetShaderInfoLog, "glGetShaderInfoLog");
    load_proc(glGetShaderSource, "glGetShaderSource");
    load_proc(glGetShaderiv, "glGetShaderiv");
    load_proc(glGetUniformLocation, "glGetUniformLocation");
    load_proc(glGetUniformfv, "glGetUniformfv");
    load_proc(glGetUniformiv, "glGetUniformiv");
    load_proc(glLinkProgram, "glLinkProgram");
    load_proc(glShaderSource, "glShaderSource");
    load_proc(glUniform1f, "glUniform1f");
    load_proc(glUniform1fv, "glUniform1fv");
    load_proc(glUniform1i, "glUniform1i");
    load_proc(glUniform1iv, "glUniform1iv");
    load_proc(glUniform2f, "glUniform2f");
    load_proc(glUniform2fv, "glUniform2fv");
    load_proc(glUniform2i, "glUniform2i");
    load_proc(glUniform2iv, "glUniform2iv");
    load_proc(glUniform3f, "glUniform3f");
    load_proc(glUniform3fv, "glUniform3fv");
    load_proc(glUniform3i, "glUniform3i");
    load_proc(glUniform3iv, "glUniform3iv");
    load_proc(glUniform4f, "glUniform4f");
    load_proc(glUniform4fv, "glUniform4fv");
    load_proc(glUniform4i, "glUniform4i");
    load_proc(glUniform4iv, "glUniform4iv");
    load_proc(glUniformMatrix2fv, "glUniformMatrix2fv");
    load_proc(glUniformMatrix3fv, "glUniformMatrix3fv");
    load_proc(glUniformMatrix4fv, "glUniformMatrix4fv");
    load_proc(glUseProgram, "glUseProgram");
    load_proc(glValidateProgram, "glValidateProgram");
}

// The ARB extension treats shaders and programs as one family of objects, so many names differ by
// more than a suffix and cannot be derived by appending ARB to the core name.
void load_extension()
{
    // Attach and detach speak of objects here, since the ARB calls take a container object and a
    // contained one.
    load_proc(glAttachShader, "glAttachObjectARB");
    load_proc(glCompileShader, "glCompileShaderARB");
    load_proc(glCreateProgram, "glCreateProgramObjectARB");
    load_proc(glCreateShader, "glCreateShaderObjectARB");
    // One ARB function deletes both kinds of object, so glDeleteProgram and glDeleteShader receive
    // the same address on this path.
    load_proc(glDeleteProgram, "glDeleteObjectARB");
    load_proc(glDeleteShader, "glDeleteObjectARB");
    load_proc(glDetachShader, "glDetachObjectARB");
    load_proc(glGetActiveUniform, "glGetActiveUniformARB");
    load_proc(glGetAttachedShaders, "glGetAttachedObjectsARB");
    // Programs and shaders also share a single info log query, which is why this name appears
    // again for glGetShaderInfoLog.
    load_proc(glGetProgramInfoLog, "glGetInfoLogARB");
    // The shared parameter query serves glGetProgramiv and glGetShaderiv alike. The ARB tokens for
    // compile and link status have the same values as the core ones, so callers can pass
    // GL_COMPILE_STATUS or GL_LINK_STATUS unchanged.
    load_proc(glGetProgramiv, "glGetObjectParameterivARB");
    load_proc(glGetShaderInfoLog, "glGetInfoLogARB");
    load_proc(glGetShaderSource, "glGetShaderSourceARB");
    load_proc(glGetShaderiv, "glGetObjectParameterivARB");
    load_proc(glGetUniformLocation, "glGetUniformLocationARB");
    load_proc(glGetUniformfv, "glGetUniformfvARB");
    load_proc(glGetUniformiv, "glGetUniformivARB");
    load_proc(glLinkProgram, "glLinkProgramARB");
    load_proc(glShaderSource, "glShaderSourceARB");
    // From here to the matrix setters the ARB names are the core names plus a suffix.
    load_proc(glUniform1f, "glUniform1fARB");
    load_proc(glUniform1fv, "glUniform1fvARB");
    load_proc(glUniform1i, "glUniform1iARB");
    load_proc(glUniform1iv, "glUniform1ivARB");
    load_proc(glUniform2f, "glUniform2fARB");
    load_proc(glUniform2fv, "glUniform2fvARB");
    load_proc(glUniform2i, "glUniform2iARB");
    load_proc(glUniform2iv, "glUniform2ivARB");
    load_proc(glUniform3f, "glUniform3fARB");
    load_proc(glUniform3fv, "glUniform3fvARB");
    load_proc(glUniform3i, "glUniform3iARB");
    load_proc(glUniform3iv, "glUniform3ivARB");
    load_proc(glUniform4f, "glUniform4fARB");
    load_proc(glUniform4fv, "glUniform4fvARB");
    load_proc(glUniform4i, "glUniform4iARB");
    load_proc(glUniform4iv, "glUniform4ivARB");
    load_proc(glUniformMatrix2fv, "glUniformMatrix2fvARB");
    load_proc(glUniformMatrix3fv, "glUniformMatrix3fvARB");
    load_proc(glUniformMatrix4fv, "glUniformMatrix4fvARB");
    // Another name that changes its stem: glUseProgram becomes glUseProgramObjectARB.
    load_proc(glUseProgram, "glUseProgramObjectARB");
    load_proc(glValidateProgram, "glValidateProgramARB");
}

// Tests run in order of preference. A 1.5 context listing the extension fails the 2.0 test, loads
// the ARB names and returns EXTENSION; a 2.0 context that also lists it stops at the version test
// and returns CORE.
Extension::SupportLevel init()
{
    // Placed first so that disabling the extension wins over the version, and no pointer is
    // loaded.
    if (is_disabled("GL_ARB_shader_objects"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(2, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_ARB_shader_objects")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension ARB_shader_objects("GL_ARB_shader_objects", init);

} // namespace Qor::GL
