#ifndef QOR_GRAPHICS_EVENT_H_
#define QOR_GRAPHICS_EVENT_H_

// An X event as the window layer hands it on; public headers only name it.

#include <X11/Xlib.h>

namespace Qor::Graphics {

struct Event {
    XEvent x;
};

} // namespace Qor::Graphics

#endif
