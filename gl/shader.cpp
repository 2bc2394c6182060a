/*
 * Owns one GL shader object from creation to deletion. Construction goes through require_stage()
 * before the object is created, the source() overloads all end in one glShaderSource call, and new
 * text takes effect only once compile() has run. A failed compile becomes an exception that
 * carries the info log.
 */
#include "gl/shader.h"

#include "gl/compile_error.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_geometry_shader4.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/require.h"
#include "gl/extensions/utils.h"
#include "gl/infolog.h"


#include <GL/glext.h>

namespace Qor::GL {

namespace {

void require_stage(GLenum type)
{
    // A local static is built when first reached, and tried again on a later call if its
    // constructor throws.
    static Require shader_objects(ARB_shader_objects);
    switch (type) {
    case GL_VERTEX_SHADER: {
        static Require vertex(ARB_vertex_shader);
        break;
    }
    case GL_FRAGMENT_SHADER: {
        static Require fragment(ARB_fragment_shader);
        break;
    }
    case GL_GEOMETRY_SHADER: {
        static Require geometry(ARB_geometry_shader4);
        break;
    }
    default:
        break;
    }
}

} // namespace

Shader::Shader(GLenum type)
{
    require_stage(type);
    id_ = glCreateShader(type);
}

Shader::Shader(GLenum type, const std::string &text)
    : Shader(type)
{
    // The delegated constructor has finished by now, so a throw from here on still runs the
    // destructor.
    source(text);
    compile();
}

Shader::~Shader()
{
    glDeleteShader(id_);
}

void Shader::source(unsigned count, const char **strings, const int *lengths)
{
    glShaderSource(id_, static_cast<GLsizei>(count), strings, lengths);
}

void Shader::source(const char *text, int length)
{
    source(1, &text, &length);
}

void Shader::source(const std::string &text)
{
    source(text.data(), static_cast<int>(text.size()));
}

void Shader::compile()
{
    glCompileShader(id_);
    // Stored before the throw, so a failed recompile also clears an earlier success.
    compiled_ = get_shader_i(id_, GL_COMPILE_STATUS) != 0;
    if (!compiled_)
        throw compile_error(get_info_log());
}

std::string Shader::get_info_log() const
{
    return read_info_log(id_, get_shader_i(id_, GL_INFO_LOG_LENGTH), glGetShaderInfoLog);
}

} // namespace Qor::GL
