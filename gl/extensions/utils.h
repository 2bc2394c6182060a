/*
 * Declares shorthand for switching GL capabilities and for reading single integers from the
 * context, a shader or a program.
 */
#ifndef QOR_GL_EXTENSIONS_UTILS_H_
#define QOR_GL_EXTENSIONS_UTILS_H_

#include <GL/gl.h>

namespace Qor::GL {

void enable(GLenum capability);
void disable(GLenum capability);
void set_enabled(GLenum capability, bool enabled);
int get_i(GLenum parameter);
// Only once GL_ARB_shader_objects tested true.
int get_shader_i(unsigned shader, GLenum parameter);
int get_program_i(unsigned program, GLenum parameter);

} // namespace Qor::GL

#endif
