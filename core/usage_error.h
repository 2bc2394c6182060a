#ifndef QOR_CORE_USAGE_ERROR_H_
#define QOR_CORE_USAGE_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor {

// A command-line error or the help request; the help text travels with it.
class usage_error : public std::runtime_error {
public:
    explicit usage_error(const std::string &what, const std::string &help = std::string())
        : std::runtime_error(what)
        , help_(help)
    {}

    const char *get_help() const { return help_.c_str(); }

private:
    std::string help_;
};

} // namespace Qor

#endif
