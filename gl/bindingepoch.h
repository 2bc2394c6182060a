#ifndef QOR_GL_BINDINGEPOCH_H_
#define QOR_GL_BINDINGEPOCH_H_

#include <cstdint>

namespace Qor::GL {

// Advances whenever a tracked binding changes (any Bindable's current object, the texture of a
// texture unit), so that a drawer can tell with one comparison that nothing was bound since it
// last looked.
class BindingEpoch {
public:
    static std::uint64_t get() { return value_; }
    static void advance() { ++value_; }

private:
    static inline std::uint64_t value_ = 0;
};

} // namespace Qor::GL

#endif
