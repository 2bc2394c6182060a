#include "strings/regexarena.h"

#include <cstdint>
#include <new>

#include <algorithm>

namespace Qor {

void RegexArena::Free::operator()(std::byte *chunk) const
{
    ::operator delete[](chunk, std::align_val_t(line));
}

void *RegexArena::allocate(std::size_t bytes, std::size_t align)
{
    std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (!next_ || skip + bytes > left_) {
        // Chunks grow with the arena, up to a bound; an object larger than that has its own.
        const std::size_t size = (std::max(bytes, chunk_) + line - 1) / line * line;
        chunks_.reserve(chunks_.size() + 1);
        chunks_.emplace_back(
            static_cast<std::byte *>(::operator new[](size, std::align_val_t(line))));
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
