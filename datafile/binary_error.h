#ifndef QOR_DATAFILE_BINARY_ERROR_H_
#define QOR_DATAFILE_BINARY_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A value of the binary form that no well-formed file holds.
class binary_error : public std::runtime_error {
public:
    explicit binary_error(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace Qor::DataFile

#endif
