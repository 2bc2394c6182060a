#ifndef QOR_GL_TESTING_PLACEDPROGRAM_H_
#define QOR_GL_TESTING_PLACEDPROGRAM_H_

#include "gl/fragmentshader.h"
#include "gl/program.h"
#include "gl/testing/testshaders.h"
#include "gl/vertexcomponent.h"
#include "gl/vertexshader.h"

#include <memory>
#include <string>

namespace Qor::GL::Testing {

// A linked program that places the VERTEX3 attribute "vertex" by the renderer's
// "projection_matrix" and "eye_obj_matrix", coloured by the fragment shader of that source.
inline std::unique_ptr<Program> placed_program(const std::string &fragment)
{
    auto program = std::make_unique<Program>();
    program->attach_shader_owned(new VertexShader(
        vertex_source("ATTRIBUTE vec4 vertex;\n"
                      "uniform mat4 projection_matrix, eye_obj_matrix;\n"
                      "void main() { gl_Position = projection_matrix * eye_obj_matrix * vertex; }\n")));
    program->attach_shader_owned(new FragmentShader(fragment));
    program->bind_attribute(VERTEX3, "vertex");
    program->link();
    return program;
}

} // namespace Qor::GL::Testing

#endif
