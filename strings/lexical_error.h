#ifndef QOR_STRINGS_LEXICAL_ERROR_H_
#define QOR_STRINGS_LEXICAL_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor {

// A conversion between a value and text that cannot be made.
class lexical_error : public std::runtime_error {
public:
    explicit lexical_error(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace Qor

#endif
