#ifndef QOR_STRINGS_REGEXARENA_H_
#define QOR_STRINGS_REGEXARENA_H_

#include <cstddef>
#include <memory>
#include <vector>

namespace Qor {

// Memory for objects that live as long as the arena, handed out in order from chunks that never
// move: the states of a DFA's cache, which searches read while builders add to it, lie side by
// side as they would in a vector, so that a search going from state to state finds them close.
// Chunks fill whole cache lines, which no other memory shares: searches on many threads read
// them, and a write to a neighbour would take the line from every one.
class RegexArena {
public:
    RegexArena() = default;
    RegexArena(const RegexArena &) = delete;
    RegexArena &operator=(const RegexArena &) = delete;

    // Room for bytes, aligned to align (at most a cache line).
    void *allocate(std::size_t bytes, std::size_t align);

private:
    static constexpr std::size_t line = 64;
    static constexpr std::size_t largest_chunk = std::size_t(1) << 20;

    struct Free {
        void operator()(std::byte *chunk) const;
    };

    std::vector<std::unique_ptr<std::byte[], Free>> chunks_;
    std::size_t chunk_ = 4096; // the size of the next chunk
    std::byte *next_ = nullptr;
    std::size_t left_ = 0;
};

} // namespace Qor

#endif
