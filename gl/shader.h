#ifndef QOR_GL_SHADER_H_
#define QOR_GL_SHADER_H_

#include "core/noncopyable.h"

#include <string>

#include <GL/gl.h>

namespace Qor::GL {

// One GL shader object; made through VertexShader, FragmentShader or GeometryShader.
class Shader : private NonCopyable {
public:
    virtual ~Shader();

    void source(unsigned count, const char **strings, const int *lengths);
    void source(const char *text, int length);
    void source(const std::string &text);
    // Throws compile_error with the info log when the driver refuses the source.
    void compile();

    bool is_compiled() const { return compiled_; }
    unsigned get_id() const { return id_; }
    std::string get_info_log() const;

protected:
    explicit Shader(GLenum type);
    // Compiles at once; the shader object is released when that throws.
    Shader(GLenum type, const std::string &text);

private:
    unsigned id_ = 0;
    bool compiled_ = false;
};

} // namespace Qor::GL

#endif
