#ifndef QOR_GL_EXTENSIONS_UNSUPPORTED_EXTENSION_H_
#define QOR_GL_EXTENSIONS_UNSUPPORTED_EXTENSION_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A required GL feature is missing; the message is the feature's name.
class unsupported_extension : public std::runtime_error {
public:
    explicit unsupported_extension(const std::string &name)
        : std::runtime_error(name)
    {
    }
};

} // namespace Qor::GL

#endif
