#ifndef QOR_GL_BINDABLE_H_
#define QOR_GL_BINDABLE_H_

#include "gl/bindingepoch.h"

namespace Qor::GL {

// Base of GL objects that are bound one at a time: remembers the bound instance of T, so that
// binds that change nothing can be skipped.
template <typename T>
class Bindable {
public:
    static const T *current() { return current_; }

protected:
    Bindable() = default;
    ~Bindable() = default;
    Bindable(const Bindable &) = default;
    Bindable &operator=(const Bindable &) = default;

    // Records obj (null for none) as bound; false when it already was.
    static bool set_current(const T *obj)
    {
        if (obj == current_)
            return false;
        current_ = obj;
        BindingEpoch::advance();
        return true;
    }

private:
    static inline const T *current_ = nullptr;
};

} // namespace Qor::GL

#endif
