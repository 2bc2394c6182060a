#ifndef QOR_GRAPHICS_UNSUPPORTED_GL_MODE_H_
#define QOR_GRAPHICS_UNSUPPORTED_GL_MODE_H_

#include "graphics/gloptions.h"

#include <stdexcept>

namespace Qor::Graphics {

// No frame-buffer configuration or context matches the options; the message lists them.
class unsupported_gl_mode : public std::runtime_error {
public:
    explicit unsupported_gl_mode(const GLOptions &options);
};

} // namespace Qor::Graphics

#endif
