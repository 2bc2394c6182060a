/*
 * Declares the unsigned integer uniform functions and the fragment output location functions,
 * which the first test of EXT_gpu_shader4 loads.
 */
#ifndef QOR_GL_EXTENSIONS_EXT_GPU_SHADER4_H_
#define QOR_GL_EXTENSIONS_EXT_GPU_SHADER4_H_

#include "gl/extensions/extension.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor::GL {

extern Extension EXT_gpu_shader4;

// These start out null and are not loaded in a context without the feature, so check it before
// each use path.
extern PFNGLBINDFRAGDATALOCATIONPROC glBindFragDataLocation;
extern PFNGLGETFRAGDATALOCATIONPROC glGetFragDataLocation;
extern PFNGLGETUNIFORMUIVPROC glGetUniformuiv;
extern PFNGLUNIFORM1UIPROC glUniform1ui;
extern PFNGLUNIFORM1UIVPROC glUniform1uiv;
extern PFNGLUNIFORM2UIPROC glUniform2ui;
extern PFNGLUNIFORM2UIVPROC glUniform2uiv;
extern PFNGLUNIFORM3UIPROC glUniform3ui;
extern PFNGLUNIFORM3UIVPROC glUniform3uiv;
extern PFNGLUNIFORM4UIPROC glUniform4ui;
extern PFNGLUNIFORM4UIVPROC glUniform4uiv;

} // namespace Qor::GL

#endif
