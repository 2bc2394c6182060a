#ifndef QOR_GL_TESTING_BUFFERREADBACK_H_
#define QOR_GL_TESTING_BUFFERREADBACK_H_

#include "gl/buffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Qor::GL::Testing {

// The whole storage of a buffer, read through a mapping.
inline std::vector<std::uint8_t> read_back(Buffer &buffer)
{
    std::vector<std::uint8_t> bytes(buffer.get_size());
    if (bytes.empty())
        return bytes;
    const void *mapping = buffer.map(READ_ONLY);
    std::memcpy(bytes.data(), mapping, bytes.size());
    buffer.unmap();
    return bytes;
}

} // namespace Qor::GL::Testing

#endif
