#ifndef QOR_GL_RESOURCE_LOAD_ERROR_H_
#define QOR_GL_RESOURCE_LOAD_ERROR_H_

#include <exception>
#include <stdexcept>
#include <string>

namespace Qor::GL {

// A resource's data could not be loaded from its file.
class resource_load_error : public std::runtime_error {
public:
    // "file: reason"
    resource_load_error(const std::string &name, const std::string &reason);
    // "file: exception type: its message"
    resource_load_error(const std::string &name, const std::exception &cause);
};

} // namespace Qor::GL

#endif
