#ifndef QOR_GL_BUFFERACCESS_H_
#define QOR_GL_BUFFERACCESS_H_

#include <cstdint>

namespace Qor::GL {

// How a mapped buffer is used, as its GL value.
enum BufferAccess : std::uint32_t {
    READ_ONLY = 0x88B8,
    WRITE_ONLY = 0x88B9,
    READ_WRITE = 0x88BA,
};

} // namespace Qor::GL

#endif
