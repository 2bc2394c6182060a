/*
 * Loads the unsigned integer uniform functions and the fragment output location functions when
 * EXT_gpu_shader4 is first tested. A context that passes the 3.0 check gets the unsuffixed names,
 * an older one that lists the extension gets the EXT names, and both sets end up in the same
 * pointers. For a disabled or missing feature init loads nothing.
 */
#include "gl/extensions/ext_gpu_shader4.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

PFNGLBINDFRAGDATALOCATIONPROC glBindFragDataLocation = nullptr;
PFNGLGETFRAGDATALOCATIONPROC glGetFragDataLocation = nullptr;
PFNGLGETUNIFORMUIVPROC glGetUniformuiv = nullptr;
PFNGLUNIFORM1UIPROC glUniform1ui = nullptr;
PFNGLUNIFORM1UIVPROC glUniform1uiv = nullptr;
PFNGLUNIFORM2UIPROC glUniform2ui = nullptr;
PFNGLUNIFORM2UIVPROC glUniform2uiv = nullptr;
PFNGLUNIFORM3UIPROC glUniform3ui = nullptr;
PFNGLUNIFORM3UIVPROC glUniform3uiv = nullptr;
PFNGLUNIFORM4UIPROC glUniform4ui = nullptr;
PFNGLUNIFORM4UIVPROC glUniform4uiv = nullptr;

namespace {

void load_core()
{
    load_proc(glBindFragDataLocation, "glBindFragDataLocation");
    load_proc(glGetFragDataLocation, "glGetFragDataLocation");
    load_proc(glGetUniformuiv, "glGetUniformuiv");
    load_proc(glUniform1ui, "glUniform1ui");
    load_proc(glUniform1uiv, "glUniform1uiv");
    load_proc(glUniform2ui, "glUniform2ui");
    load_proc(glUniform2uiv, "glUniform2uiv");
    load_proc(glUniform3ui, "glUniform3ui");
    load_proc(glUniform3uiv, "glUniform3uiv");
    load_proc(glUniform4ui, "glUniform4ui");
    load_proc(glUniform4uiv, "glUniform4uiv");
}

// This list and the one in load_core must cover the same pointers: one left out here would not be
// loaded while the feature still reports EXTENSION.
void load_extension()
{
    load_proc(glBindFragDataLocation, "glBindFragDataLocationEXT");
    load_proc(glGetFragDataLocation, "glGetFragDataLocationEXT");
    load_proc(glGetUniformuiv, "glGetUniformuivEXT");
    load_proc(glUniform1ui, "glUniform1uiEXT");
    load_proc(glUniform1uiv, "glUniform1uivEXT");
    load_proc(glUniform2ui, "glUniform2uiEXT");
    load_proc(glUniform2uiv, "glUniform2uivEXT");
    load_proc(glUniform3ui, "glUniform3uiEXT");
    load_proc(glUniform3uiv, "glUniform3uivEXT");
    load_proc(glUniform4ui, "glUniform4uiEXT");
    load_proc(glUniform4uiv, "glUniform4uivEXT");
}

Extension::SupportLevel init()
{
    // Must come first, since the version check is given no name and would let a disabled feature
    // report CORE.
    if (is_disabled("GL_EXT_gpu_shader4"))
        return Extension::UNSUPPORTED;
    if (check_version(Version(3, 0), Version())) {
        load_core();
        return Extension::CORE;
    }
    if (is_supported("GL_EXT_gpu_shader4")) {
        load_extension();
        return Extension::EXTENSION;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

Extension EXT_gpu_shader4("GL_EXT_gpu_shader4", init);

} // namespace Qor::GL
