#ifndef QOR_GL_RENDER_INHERITANCE_TOO_DEEP_H_
#define QOR_GL_RENDER_INHERITANCE_TOO_DEEP_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A chain of items each inheriting the next is longer than the limit; the message is the name
// that would have been inherited beyond it, and the limit.
class inheritance_too_deep : public std::runtime_error {
public:
    inheritance_too_deep(const std::string &name, unsigned limit)
        : std::runtime_error(name + " beyond " + std::to_string(limit) + " levels of inheritance")
    {}
};

} // namespace Qor::GL

#endif
