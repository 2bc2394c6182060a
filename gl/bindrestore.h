#ifndef QOR_GL_BINDRESTORE_H_
#define QOR_GL_BINDRESTORE_H_

#include "core/noncopyable.h"

namespace Qor::GL {

// Binds an object of a Bindable class for a scope, then binds again the one bound before, or
// unbinds when there was none, also when an exception passes. T offers bind() const, a static
// unbind() and the static current() of Bindable<T>.
template <typename T>
class BindRestore : private NonCopyable {
public:
    explicit BindRestore(const T &obj)
        : previous_(T::current())
    {
        obj.bind();
    }

    // Null unbinds for the scope.
    explicit BindRestore(const T *obj)
        : previous_(T::current())
    {
        if (obj)
            obj->bind();
        else
            T::unbind();
    }

    ~BindRestore()
    {
        if (previous_)
            previous_->bind();
        else
            T::unbind();
    }

private:
    const T *previous_;
};

} // namespace Qor::GL

#endif
