#ifndef QOR_GL_BUFFERTYPE_H_
#define QOR_GL_BUFFERTYPE_H_

#include <cstdint>

namespace Qor::GL {

// The buffer targets, as their GL values.
enum BufferType : std::uint32_t {
    ARRAY_BUFFER = 0x8892,
    ELEMENT_ARRAY_BUFFER = 0x8893,
    PIXEL_PACK_BUFFER = 0x88EB,
    PIXEL_UNPACK_BUFFER = 0x88EC,
    UNIFORM_BUFFER = 0x8A11,
};

} // namespace Qor::GL

#endif
