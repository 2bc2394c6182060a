#ifndef QOR_GL_EXTENSIONS_INVALID_OPERATION_H_
#define QOR_GL_EXTENSIONS_INVALID_OPERATION_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// An operation called on an object in the wrong state; the message names the operation.
class invalid_operation : public std::logic_error {
public:
    explicit invalid_operation(const std::string &operation)
        : std::logic_error(operation)
    {
    }
};

} // namespace Qor::GL

#endif
