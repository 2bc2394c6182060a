#ifndef QOR_GL_RAWDATA_H_
#define QOR_GL_RAWDATA_H_

#include "gl/pixelformat.h"

#include <string>

namespace Qor::GL {

// Refuses raw texel bytes, one byte per component of format, that are too short for a box of
// width x height x depth as GL reads it under the current unpack state: incompatible_data with
// the operation's name.
void check_raw_data(const std::string &bytes, unsigned width, unsigned height, unsigned depth,
                    PixelFormat format, const char *operation);

} // namespace Qor::GL

#endif
