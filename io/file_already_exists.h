#ifndef QOR_IO_FILE_ALREADY_EXISTS_H_
#define QOR_IO_FILE_ALREADY_EXISTS_H_

#include <stdexcept>
#include <string>

namespace Qor::IO {

// A file that an exclusive creation found in place; the message is the path as given.
class file_already_exists : public std::runtime_error {
public:
    explicit file_already_exists(const std::string &path)
        : std::runtime_error(path)
    {}
};

} // namespace Qor::IO

#endif
