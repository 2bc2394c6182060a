#ifndef QOR_GRAPHICS_DISPLAYPRIVATE_H_
#define QOR_GRAPHICS_DISPLAYPRIVATE_H_

// The X side of a Display and the owners of X resources, for the sources of the window layer
// only.

#include "core/noncopyable.h"
#include "graphics/display.h"

#include <map>
#include <memory>

#include <X11/Xlib.h>

namespace Qor::Graphics {

// The std::unique_ptr deleter for memory that Xlib or an extension hands out with its own
// release function.
template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T *p) const { release(p); }
};

// A resource on an X connection (a window, cursor, colormap, GLX drawable or context), released
// with release(connection, handle) unless it is 0.
template <typename Handle, auto release>
class XResource : private NonCopyable {
public:
    XResource() = default;
    ~XResource() { reset(); }

    void reset(::Display *connection, Handle handle)
    {
        reset();
        connection_ = connection;
        handle_ = handle;
    }
    void reset() noexcept
    {
        if (handle_)
            release(connection_, handle_);
        handle_ = Handle();
    }

    Handle get() const { return handle_; }
    explicit operator bool() const { return bool(handle_); }

private:
    ::Display *connection_ = nullptr;
    Handle handle_ = Handle();
};

struct Display::Private {
    std::unique_ptr<::Display, Releaser<XCloseDisplay>> connection;
    ::Window root = 0;
    int randr_event_base = 0;
    std::map<::Window, Window *> windows;

    ::Display *get() const { return connection.get(); }
};

} // namespace Qor::Graphics

#endif
