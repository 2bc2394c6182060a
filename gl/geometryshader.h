#ifndef QOR_GL_GEOMETRYSHADER_H_
#define QOR_GL_GEOMETRYSHADER_H_

#include "gl/shader.h"

#include <string>

#include <GL/glext.h>

namespace Qor::GL {

class GeometryShader : public Shader {
public:
    GeometryShader()
        : Shader(GL_GEOMETRY_SHADER)
    {
    }
    // Compiles at once; compile_error when that fails.
    explicit GeometryShader(const std::string &text)
        : Shader(GL_GEOMETRY_SHADER, text)
    {
    }
};

} // namespace Qor::GL

#endif
