#ifndef QOR_GL_VERTEXSHADER_H_
#define QOR_GL_VERTEXSHADER_H_

#include "gl/shader.h"

#include <string>

#include <GL/glext.h>

namespace Qor::GL {

class VertexShader : public Shader {
public:
    VertexShader()
        : Shader(GL_VERTEX_SHADER)
    {
    }
    // Compiles at once; compile_error when that fails.
    explicit VertexShader(const std::string &text)
        : Shader(GL_VERTEX_SHADER, text)
    {
    }
};

} // namespace Qor::GL

#endif
