#ifndef QOR_GL_FRAGMENTSHADER_H_
#define QOR_GL_FRAGMENTSHADER_H_

#include "gl/shader.h"

#include <string>

#include <GL/glext.h>

namespace Qor::GL {

class FragmentShader : public Shader {
public:
    FragmentShader()
        : Shader(GL_FRAGMENT_SHADER)
    {
    }
    // Compiles at once; compile_error when that fails.
    explicit FragmentShader(const std::string &text)
        : Shader(GL_FRAGMENT_SHADER, text)
    {
    }
};

} // namespace Qor::GL

#endif
