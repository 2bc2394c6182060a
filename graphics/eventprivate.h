#ifndef QOR_GRAPHICS_EVENTPRIVATE_H_
#define QOR_GRAPHICS_EVENTPRIVATE_H_

// The X event behind a window's raw input events. Public headers only declare Event; the
// sources that read it (the window layer, the input devices) include this header.

#include <X11/Xlib.h>

namespace Qor::Graphics {

struct Event {
    XEvent x;
};

} // namespace Qor::Graphics

#endif
