#ifndef QOR_GL_TESTING_TEXTUREREADBACK_H_
#define QOR_GL_TESTING_TEXTUREREADBACK_H_

#include "gl/texture.h"
#include "gl/texunit.h"

#include <string>

#include <GL/gl.h>

namespace Qor::GL::Testing {

// Binds the texture on unit 0 the way the texture classes do, so that their bookkeeping stays
// true, and makes unit 0 active for a GL query.
inline void bind_for_query(const Texture &texture)
{
    texture.bind_to(0);
    TexUnit::get_unit(0).bind();
}

inline int texture_parameter(const Texture &texture, GLenum name)
{
    bind_for_query(texture);
    GLint value = 0;
    glGetTexParameteriv(texture.get_target(), name, &value);
    return value;
}

inline int level_parameter(const Texture &texture, unsigned level, GLenum name)
{
    bind_for_query(texture);
    GLint value = 0;
    glGetTexLevelParameteriv(texture.get_target(), GLint(level), name, &value);
    return value;
}

// A level's texels as tightly packed bytes of the format.
inline std::string texture_bytes(const Texture &texture, unsigned level, GLenum format,
                                 unsigned size)
{
    bind_for_query(texture);
    std::string bytes(size, '\x55');
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(texture.get_target(), GLint(level), format, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

} // namespace Qor::GL::Testing

#endif
