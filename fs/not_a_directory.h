#ifndef QOR_FS_NOT_A_DIRECTORY_H_
#define QOR_FS_NOT_A_DIRECTORY_H_

#include <stdexcept>
#include <string>

namespace Qor::FS {

// A path that had to be a directory is some other file; the message is the path.
class not_a_directory : public std::runtime_error {
public:
    explicit not_a_directory(const std::string &path)
        : std::runtime_error(path)
    {}
};

} // namespace Qor::FS

#endif
