#ifndef QOR_STRINGS_FORMAT_ERROR_H_
#define QOR_STRINGS_FORMAT_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor {

// A malformed format string or conversion spec.
class format_error : public std::logic_error {
public:
    explicit format_error(const std::string &message)
        : std::logic_error(message)
    {}
};

} // namespace Qor

#endif
