#ifndef QOR_GL_EXTENSIONS_EXTENSION_H_
#define QOR_GL_EXTENSIONS_EXTENSION_H_

#include "core/noncopyable.h"

#include <cstdint>
#include <string>

namespace Qor::GL {

// A GL feature, found in the context's version or in a driver extension. Its init function runs
// at the first test, loads the feature's entry points and decides its level.
class Extension : private NonCopyable {
public:
    enum SupportLevel : std::int32_t {
        UNSUPPORTED = 0,
        EXTENSION = 1, // entry points loaded under the source extension's names
        CORE = 2,      // entry points loaded under the core names
    };
    using InitFunc = SupportLevel (*)();

    // Makes no GL call, so that the objects can be built before main.
    constexpr Extension(const char *name, InitFunc init)
        : name_(name)
        , init_(init)
    {
    }

    const char *get_name() const { return name_; }
    // Tests the feature first.
    SupportLevel get_support_level() const;
    // Asked on draw paths: a feature tested already costs no call.
    explicit operator bool() const { return done_ ? level_ > UNSUPPORTED : test(); }

private:
    bool test() const;

    const char *name_;
    InitFunc init_;
    mutable bool done_ = false;
    mutable SupportLevel level_ = UNSUPPORTED;
};

// Whether QORGL_DISABLE_EXTENSIONS or the renderer rule switched the name off.
bool is_disabled(const std::string &name);
// Whether the driver lists the extension and it is not disabled.
bool is_supported(const std::string &name);

using ProcAddress = void (*)();
// Null when the GL library does not know the name.
ProcAddress get_proc_address(const std::string &name);

template <typename F>
void load_proc(F &pointer, const std::string &name)
{
    pointer = reinterpret_cast<F>(get_proc_address(name));
}

} // namespace Qor::GL

#endif
