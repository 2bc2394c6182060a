#include "allocationcount.h"

#include <cstdlib>
#include <new>

namespace {

// A count of the thread's own, so that counting costs the searches no shared write.
thread_local std::uint64_t allocations = 0;

void *allocated(void *memory)
{
    if (!memory)
        throw std::bad_alloc();
    ++allocations;
    return memory;
}

} // namespace

namespace RegexCompare {

std::uint64_t AllocationCount::on_this_thread()
{
    return allocations;
}

} // namespace RegexCompare

// The other forms of new and delete that the library provides call these.
void *operator new(std::size_t bytes)
{
    return allocated(std::malloc(bytes ? bytes : 1));
}

void *operator new(std::size_t bytes, std::align_val_t align)
{
    const std::size_t alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    return allocated(std::aligned_alloc(alignment, rounded ? rounded : alignment));
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
