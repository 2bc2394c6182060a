#ifndef QOR_GL_BUFFERUSAGE_H_
#define QOR_GL_BUFFERUSAGE_H_

#include <cstdint>

namespace Qor::GL {

// The usage hint of a buffer's storage, as its GL value.
enum BufferUsage : std::uint32_t {
    STREAM_DRAW = 0x88E0,
    STREAM_READ = 0x88E1,
    STREAM_COPY = 0x88E2,
    STATIC_DRAW = 0x88E4,
    STATIC_READ = 0x88E5,
    STATIC_COPY = 0x88E6,
    DYNAMIC_DRAW = 0x88E8,
    DYNAMIC_READ = 0x88E9,
    DYNAMIC_COPY = 0x88EA,
};

} // namespace Qor::GL

#endif
