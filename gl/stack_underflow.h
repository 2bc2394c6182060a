#ifndef QOR_GL_STACK_UNDERFLOW_H_
#define QOR_GL_STACK_UNDERFLOW_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A pop that would leave a stack empty; the message names the operation.
class stack_underflow : public std::logic_error {
public:
    explicit stack_underflow(const std::string &operation)
        : std::logic_error(operation)
    {
    }
};

} // namespace Qor::GL

#endif
