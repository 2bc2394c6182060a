#ifndef QOR_GRAPHICS_VIDEOMODE_H_
#define QOR_GRAPHICS_VIDEOMODE_H_

#include <cstdint>

namespace Qor::Graphics {

struct Monitor;

// ROTATE_RIGHT and ROTATE_LEFT show a mode's width and height swapped on the screen.
enum VideoRotation : std::uint32_t {
    ROTATE_ANY = 0, // keep the monitor's desktop rotation
    ROTATE_NORMAL = 1,
    ROTATE_RIGHT = 2,
    ROTATE_LEFT = 3,
    ROTATE_INVERTED = 4,
};

// A video mode of a monitor; the Display owns the listed ones. A wanted mode without a monitor
// matches any monitor, and a wanted rate of 0 the rate of the monitor's current mode.
struct VideoMode {
    VideoMode() = default;
    VideoMode(unsigned width, unsigned height)
        : width(width), height(height)
    {}

    unsigned index = 0;
    const Monitor *monitor = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    float rate = 0; // Hz; 0 when unknown
    VideoRotation rotation = ROTATE_ANY;
};

} // namespace Qor::Graphics

#endif
