#ifndef QOR_GRAPHICS_DISPLAYPRIVATE_H_
#define QOR_GRAPHICS_DISPLAYPRIVATE_H_

// The X side of a Display, for the classes of the window layer only.

#include "graphics/display.h"

#include <map>
#include <memory>

#include <X11/Xlib.h>

namespace Qor::Graphics {

struct Display::Private {
    struct Closer {
        void operator()(::Display *connection) const { XCloseDisplay(connection); }
    };

    std::unique_ptr<::Display, Closer> connection;
    ::Window root = 0;
    int randr_event_base = 0;
    std::map<::Window, Window *> windows;

    ::Display *get() const { return connection.get(); }
};

} // namespace Qor::Graphics

#endif
