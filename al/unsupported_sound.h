#ifndef QOR_AL_UNSUPPORTED_SOUND_H_
#define QOR_AL_UNSUPPORTED_SOUND_H_

#include <stdexcept>
#include <string>

namespace Qor::AL {

// Sound data that no decoder recognises; the message shows its first eight bytes in hex.
class unsupported_sound : public std::runtime_error {
public:
    explicit unsupported_sound(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace Qor::AL

#endif
