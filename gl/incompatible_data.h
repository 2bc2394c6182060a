#ifndef QOR_GL_INCOMPATIBLE_DATA_H_
#define QOR_GL_INCOMPATIBLE_DATA_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// Image data do not fit a texture's storage; the message names the refusing operation.
class incompatible_data : public std::logic_error {
public:
    explicit incompatible_data(const std::string &operation)
        : std::logic_error(operation)
    {}
};

} // namespace Qor::GL

#endif
