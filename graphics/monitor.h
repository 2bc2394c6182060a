#ifndef QOR_GRAPHICS_MONITOR_H_
#define QOR_GRAPHICS_MONITOR_H_

#include "graphics/videomode.h"

#include <string>
#include <vector>

namespace Qor::Graphics {

// One output of the X screen. A monitor is active when its desktop settings have a mode.
struct Monitor {
    struct Settings {
        const VideoMode *mode = nullptr; // null when off
        VideoRotation rotation = ROTATE_NORMAL;
        int x = 0;
        int y = 0;
    };

    unsigned index = 0; // position among the X outputs
    std::string name;
    std::vector<const VideoMode *> video_modes;
    Settings desktop_settings;
    Settings current_settings;
    const Monitor *prev_monitor = nullptr; // nearest active monitor to the left
    const Monitor *next_monitor = nullptr; // nearest active monitor to the right
};

} // namespace Qor::Graphics

#endif
