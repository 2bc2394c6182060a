#include "strings/regexarena.h"

#include <algorithm>
#include <cstdint>

namespace Qor {

void *RegexArena::allocate(std::size_t bytes, std::size_t align)
{
    std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (!next_ || skip + bytes > left_) {
        // Chunks grow with the arena, up to a bound; an object larger than that has its own.
        const std::size_t size = std::max(bytes, chunk_);
        chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        chunk_ = std::min(2 * chunk_, largest_chunk);
        next_ = chunks_.back().get();
        left_ = size;
        skip = 0;
    }
    std::byte *block = next_ + skip;
    next_ = block + bytes;
    left_ -= skip + bytes;
    return block;
}

} // namespace Qor
