#ifndef QOR_GL_RENDER_INHERITANCE_CYCLE_H_
#define QOR_GL_RENDER_INHERITANCE_CYCLE_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// An item inherits itself, directly or through others; the message is the name inherited again.
class inheritance_cycle : public std::runtime_error {
public:
    explicit inheritance_cycle(const std::string &name)
        : std::runtime_error(name)
    {}
};

} // namespace Qor::GL

#endif
