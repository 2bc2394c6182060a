#ifndef QOR_GL_COMPILE_ERROR_H_
#define QOR_GL_COMPILE_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::GL {

// A shader that failed to compile or a program that failed to link; the message is the
// driver's info log, or says which limit of the context a generated program would exceed.
class compile_error : public std::runtime_error {
public:
    explicit compile_error(const std::string &log)
        : std::runtime_error(log)
    {
    }
};

} // namespace Qor::GL

#endif
