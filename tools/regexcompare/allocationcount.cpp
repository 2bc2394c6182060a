/*
 * Replaces the global operator new and delete for the whole program, so that a successful
 * allocation adds one to a counter of the thread that made it. The forms of new go through
 * allocate(), which takes memory from malloc or aligned_alloc, and counted(), which does the
 * counting; the throwing forms also turn null into an exception. The forms of delete give the
 * memory to free and leave the counter alone, so it tells allocations made, not memory held. A
 * caller reads it before and after some work on one thread and takes the difference.
 */
#include "allocationcount.h"

#include <cstdlib>
#include <new>

namespace {

// A count of the thread's own, so that counting costs the searches no shared write.
thread_local std::uint64_t allocations = 0;

void *counted(void *memory)
{
    // A failed allocation is not counted; its null goes on to the caller, which throws or returns
    // it.
    if (memory)
        ++allocations;
    return memory;
}

void *allocate(std::size_t bytes)
{
    // malloc(0) may return null, which allocate_or_throw() would take for a lack of memory, so
    // zero bytes become one.
    return counted(std::malloc(bytes ? bytes : 1));
}

void *allocate(std::size_t bytes, std::align_val_t align)
{
    const std::size_t alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    // With an alignment of 16, 20 bytes become (20 + 15) / 16 * 16 = 32; zero bytes stay 0 when
    // rounded and take one whole alignment instead.
    return counted(std::aligned_alloc(alignment, rounded ? rounded : alignment));
}

template <typename... Align>
void *allocate_or_throw(std::size_t bytes, Align... align)
{
    // Align is empty or one align_val_t, which picks the overload of allocate().
    if (void *memory = allocate(bytes, align...))
        return memory;
    throw std::bad_alloc();
}

} // namespace

namespace RegexCompare {

std::uint64_t AllocationCount::on_this_thread()
{
    return allocations;
}

} // namespace RegexCompare

// Every form, so that no memory comes from one allocator and goes back to another.
void *operator new(std::size_t bytes)
{
    return allocate_or_throw(bytes);
}
void *operator new[](std::size_t bytes)
{
    return allocate_or_throw(bytes);
}
void *operator new(std::size_t bytes, std::align_val_t align)
{
    return allocate_or_throw(bytes, align);
}
void *operator new[](std::size_t bytes, std::align_val_t align)
{
    return allocate_or_throw(bytes, align);
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept
{
    return allocate(bytes);
}
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept
{
    return allocate(bytes);
}
void *operator new(std::size_t bytes, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return allocate(bytes, align);
}
void *operator new[](std::size_t bytes, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return allocate(bytes, align);
}

void operator delete(void *memory) noexcept
{
    // free takes memory of malloc and of aligned_alloc alike, and null, so every form of delete
    // can do the same.
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
