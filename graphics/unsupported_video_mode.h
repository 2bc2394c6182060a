#ifndef QOR_GRAPHICS_UNSUPPORTED_VIDEO_MODE_H_
#define QOR_GRAPHICS_UNSUPPORTED_VIDEO_MODE_H_

#include "graphics/videomode.h"

#include <stdexcept>

namespace Qor::Graphics {

// No listed mode matches the wanted one, or no CRTC can show it. The message is "WxH".
class unsupported_video_mode : public std::runtime_error {
public:
    explicit unsupported_video_mode(const VideoMode &mode);
};

} // namespace Qor::Graphics

#endif
