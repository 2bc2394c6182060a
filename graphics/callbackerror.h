#ifndef QOR_GRAPHICS_CALLBACKERROR_H_
#define QOR_GRAPHICS_CALLBACKERROR_H_

// Error texts for the callbacks that libpng and libjpeg call: exceptions must not cross their
// C frames, and their error paths leave through longjmp.

#include <exception>
#include <string>

namespace Qor::Graphics::Detail {

// Stores text in target, or leaves target as it was when there is no memory for it.
inline void keep_text(std::string &target, const char *text) noexcept
{
    try {
        target = text;
    } catch (...) {
    }
}

// Runs f; when it throws, stores the exception's text in message and returns false.
template <typename F>
bool catch_as_text(std::string &message, F &&f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        keep_text(message, e.what());
    } catch (...) {
        keep_text(message, "unknown exception");
    }
    return false;
}

} // namespace Qor::Graphics::Detail

#endif
