#ifndef QOR_GL_TESTING_DRAWING_H_
#define QOR_GL_TESTING_DRAWING_H_

#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/testing/testshaders.h"

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Qor::GL::Testing {

// Draws with the colour of attribute 3, at the position of attribute 0 moved by attribute 5
// (both as vec4: missing components default to 0, 0, 1).
class ColorProgram {
public:
    static constexpr unsigned position = 0;
    static constexpr unsigned color = 3;
    static constexpr unsigned offset = 5;

    // Whether the context has what the program needs; tests it, which loads the entry points.
    static bool is_supported()
    {
        return ARB_shader_objects && ARB_vertex_shader && ARB_fragment_shader;
    }

    ColorProgram()
        : id_(glCreateProgram())
    {
        attach(GL_VERTEX_SHADER,
               vertex_source("ATTRIBUTE vec4 position, color, offset;\nVARYING_OUT vec4 v_color;\n"
                             "void main() { gl_Position = vec4(position.xyz + offset.xyz, 1.0);"
                             " v_color = color; }\n"));
        attach(GL_FRAGMENT_SHADER,
               fragment_source("VARYING_IN vec4 v_color;\nvoid main() { FRAG_COLOR = v_color; }\n"));
        glBindAttribLocation(id_, position, "position");
        glBindAttribLocation(id_, color, "color");
        glBindAttribLocation(id_, offset, "offset");
        glLinkProgram(id_);
        GLint linked = 0;
        glGetProgramiv(id_, GL_LINK_STATUS, &linked);
        if (!linked)
            throw std::runtime_error("test program does not link");
    }

    ~ColorProgram()
    {
        glUseProgram(0);
        glDeleteProgram(id_);
    }

    ColorProgram(const ColorProgram &) = delete;
    ColorProgram &operator=(const ColorProgram &) = delete;

    void use() const { glUseProgram(id_); }

private:
    void attach(GLenum type, const std::string &source)
    {
        const GLuint shader = glCreateShader(type);
        const char *text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        glAttachShader(id_, shader);
        glDeleteShader(shader);
        if (!compiled)
            throw std::runtime_error("test shader does not compile");
    }

    GLuint id_;
};

inline void draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    glDrawArrays(mode, first, count);
    glFinish();
}

inline void clear_to_black()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

using Rgb = std::array<std::uint8_t, 3>;

// One pixel of the bound framebuffer, which need not have alpha.
inline Rgb read_pixel(int x, int y)
{
    std::uint8_t rgba[4] = {};
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// The pixel of the bound framebuffer at the clip coordinates (x, y) of its viewport.
inline Rgb read_clip_pixel(float x, float y)
{
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return read_pixel(v[0] + static_cast<int>((x + 1) / 2 * static_cast<float>(v[2])),
                      v[1] + static_cast<int>((y + 1) / 2 * static_cast<float>(v[3])));
}

} // namespace Qor::GL::Testing

#endif
