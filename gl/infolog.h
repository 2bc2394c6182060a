#ifndef QOR_GL_INFOLOG_H_
#define QOR_GL_INFOLOG_H_

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Qor::GL {

// The info log of a shader or program object whose GL_INFO_LOG_LENGTH is length; fetch is
// glGetShaderInfoLog or glGetProgramInfoLog.
template <typename Fetch>
std::string read_info_log(unsigned id, int length, Fetch fetch)
{
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 0)) + 1);
    GLsizei written = 0;
    fetch(id, static_cast<GLsizei>(log.size()), &written, log.data());
    return std::string(log.data(), static_cast<std::size_t>(written));
}

} // namespace Qor::GL

#endif
