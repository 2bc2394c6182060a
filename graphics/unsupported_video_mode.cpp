/*
 * The message holds just the size: 1024 by 768 gives "1024x768".
 */
#include "graphics/unsupported_video_mode.h"

#include "strings/formatter.h"

namespace Qor::Graphics {

unsupported_video_mode::unsupported_video_mode(const VideoMode &mode)
    : std::runtime_error(format("%dx%d", mode.width, mode.height))
{}

} // namespace Qor::Graphics
