#include "io/print.h"

#include <algorithm>

namespace Qor::IO {

std::size_t write_all(Base &out, const char *data, std::size_t size)
{
    // A write takes an unsigned count: larger texts go in pieces rather than being cut.
    constexpr std::size_t piece = std::size_t(1) << 30;
    std::size_t written = 0;
    while (written < size) {
        const unsigned n = out.write(data + written, unsigned(std::min(size - written, piece)));
        if (n == 0)
            break;
        written += n;
    }
    return written;
}

} // namespace Qor::IO
