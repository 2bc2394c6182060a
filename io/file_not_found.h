#ifndef QOR_IO_FILE_NOT_FOUND_H_
#define QOR_IO_FILE_NOT_FOUND_H_

#include <stdexcept>
#include <string>

namespace Qor::IO {

// A file that does not exist; the message is the path as given.
class file_not_found : public std::runtime_error {
public:
    explicit file_not_found(const std::string &path)
        : std::runtime_error(path)
    {}
};

} // namespace Qor::IO

#endif
