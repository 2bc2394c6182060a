#include "gl/out_of_memory.h"

#include <GL/gl.h>

namespace Qor::GL {

namespace {

// Each call returns and clears one flag; a lost context may report itself on every call.
constexpr unsigned max_flags = 16;

} // namespace

void clear_gl_errors()
{
    for (unsigned i = 0; i < max_flags && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void check_allocation(const char *operation)
{
    bool out = false;
    for (unsigned i = 0; i < max_flags; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        out = out || error == GL_OUT_OF_MEMORY;
    }
    if (out)
        throw out_of_memory(operation);
}

} // namespace Qor::GL
