#ifndef QOR_GRAPHICS_WINDOWOPTIONS_H_
#define QOR_GRAPHICS_WINDOWOPTIONS_H_

namespace Qor::Graphics {

struct Monitor;

// What a window asks for: size, position and mode.
struct WindowOptions {
    int x = 0; // used when user_position is set and the window is windowed
    int y = 0;
    bool user_position = false;
    unsigned width = 640;
    unsigned height = 480;
    bool fullscreen = false;
    const Monitor *fullscreen_monitor = nullptr; // null: the monitor of the desktop mode
    bool fullscreen_exclusive = true; // other monitors off, pointer confined
    bool resizable = false; // else the window manager keeps the size fixed
};

} // namespace Qor::Graphics

#endif
