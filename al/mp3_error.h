#ifndef QOR_AL_MP3_ERROR_H_
#define QOR_AL_MP3_ERROR_H_

#include <stdexcept>
#include <string>

namespace Qor::AL {

// A fatal error of the MP3 decoding library: "function: code".
class mp3_error : public std::runtime_error {
public:
    mp3_error(const std::string &function, int code)
        : std::runtime_error(function + ": " + std::to_string(code))
    {}
};

} // namespace Qor::AL

#endif
