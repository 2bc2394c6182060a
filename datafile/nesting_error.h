#ifndef QOR_DATAFILE_NESTING_ERROR_H_
#define QOR_DATAFILE_NESTING_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::DataFile {

// A direct load asked for a nesting level deeper than the open ones.
class nesting_error : public std::logic_error {
public:
    explicit nesting_error(const std::string &message)
        : std::logic_error(message)
    {}
};

} // namespace Qor::DataFile

#endif
