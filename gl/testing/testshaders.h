// Shader sources for the GL tests, written for the GLSL version of the test environment.
#ifndef QOR_GL_TESTING_TESTSHADERS_H_
#define QOR_GL_TESTING_TESTSHADERS_H_

#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/version.h"

#include <string>

namespace Qor::GL::Testing {

inline bool has_modern_glsl()
{
    return get_glsl_version() >= Version(3, 30);
}

// Uniform blocks need both the extension and a GLSL version that declares them.
inline bool has_uniform_blocks()
{
    return has_modern_glsl() && ARB_uniform_buffer_object;
}

// body uses ATTRIBUTE and VARYING_OUT for its inputs and outputs.
inline std::string vertex_source(const std::string &body)
{
    if (has_modern_glsl())
        return "#version 330\n#define ATTRIBUTE in\n#define VARYING_OUT out\n" + body;
    return "#version 120\n#define ATTRIBUTE attribute\n#define VARYING_OUT varying\n" + body;
}

// body uses VARYING_IN for its inputs and writes FRAG_COLOR.
inline std::string fragment_source(const std::string &body)
{
    if (has_modern_glsl())
        return "#version 330\n#define VARYING_IN in\nout vec4 frag_color;\n#define FRAG_COLOR "
               "frag_color\n" +
               body;
    return "#version 120\n#define VARYING_IN varying\n#define FRAG_COLOR gl_FragColor\n" + body;
}

inline std::string passthrough_vertex()
{
    return vertex_source("ATTRIBUTE vec4 vertex;\nvoid main() { gl_Position = vertex; }\n");
}

inline std::string constant_fragment()
{
    return fragment_source("void main() { FRAG_COLOR = vec4(1.0); }\n");
}

} // namespace Qor::GL::Testing

#endif
