#include "core/system_error.h"

#include <cerrno>
#include <cstring>

namespace Qor {

system_error::system_error(const std::string &place, int code)
    : std::runtime_error(place + ": " + get_message(code))
    , code_(code)
{}

system_error::system_error(const std::string &place, const std::string &text)
    : std::runtime_error(place + ": " + text)
    , code_(no_code)
{}

std::string system_error::get_message(int code)
{
    if (code == -1)
        code = errno;
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    return strerror_r(code, buffer, sizeof(buffer));
}

} // namespace Qor
