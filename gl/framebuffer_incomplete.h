#ifndef QOR_GL_FRAMEBUFFER_INCOMPLETE_H_
#define QOR_GL_FRAMEBUFFER_INCOMPLETE_H_

#include <GL/gl.h>

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A framebuffer that GL does not accept for drawing; the message says why.
class framebuffer_incomplete : public std::runtime_error {
public:
    explicit framebuffer_incomplete(GLenum status);
};

// The readable text of a framebuffer completeness status; unknown values as "0x8cd8".
std::string framebuffer_status_text(GLenum status);

} // namespace Qor::GL

#endif
