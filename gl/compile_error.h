#ifndef QOR_GL_COMPILE_ERROR_H_
#define QOR_GL_COMPILE_ERROR_H_

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Qor::GL {

// A shader that failed to compile or a program that failed to link; the message is the
// driver's info log, or says which limit of the context a generated program would exceed.
class compile_error : public std::runtime_error {
public:
    explicit compile_error(const std::string &log)
        : std::runtime_error(without_closing_blanks(log))
    {
    }

private:
    // Drivers end their logs with a newline, which would leave the close of a message quoting
    // the log on a line of its own.
    static std::string without_closing_blanks(const std::string &log)
    {
        const std::size_t last = log.find_last_not_of(" \t\r\n");
        return last == std::string::npos ? std::string() : log.substr(0, last + 1);
    }
};

} // namespace Qor::GL

#endif
