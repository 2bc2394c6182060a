/*
 * Replaces the global operator new and delete so that tests can count a thread's allocations and
 * make them fail on demand. Each form of new goes through allocate, which first asks armed_to_fail
 * whether to return null; the throwing forms turn that null into std::bad_alloc. The counters and
 * switches live in one thread_local object, so arming a thread leaves the others alone. Once
 * failing starts it lasts until disarm. While a BoundedStep lives, the same path also counts
 * against its limits and aborts the program past them.
 */
#include "strings/testing/allocationhooks.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include <unistd.h>

namespace {

constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// The thread's own, so that counting costs the threads no shared write.
struct ThreadHooks {
    std::uint64_t made = 0;
    std::size_t allocations_left = no_limit;
    std::size_t block_before_failing = 0;
    bool failing = false;
    // A step of a walk of error paths, while one runs on the thread.
    const Qor::Testing::AllocationHooks::WalkLimits *step_limits = nullptr;
    std::uint64_t step_allocations = 0;
    std::uint64_t step_bytes = 0;
};

thread_local ThreadHooks hooks;

// Written without allocating: the heap is what ran away.
[[noreturn]] void end_runaway_step()
{
    // The text and two 20-digit numbers stay well below 256 bytes, so length never exceeds what
    // the buffer holds.
    char message[256];
    const int length = std::snprintf(
        message, sizeof message,
        "AllocationHooks: a step of a walk of error paths asked for %llu allocations, %llu "
        "bytes, past its limits: its call runs away\n",
        static_cast<unsigned long long>(hooks.step_allocations),
        static_cast<unsigned long long>(hooks.step_bytes));
    if (length > 0)
        (void)!write(STDERR_FILENO, message, static_cast<std::size_t>(length));
    std::abort();
}

// The limits are inclusive: with a most of 10, the tenth allocation passes and the eleventh ends
// the program. Requests that are about to fail count too, so a call that retries a failed
// allocation forever is also stopped.
void count_in_step(std::size_t bytes)
{
    ++hooks.step_allocations;
    hooks.step_bytes += bytes;
    if (hooks.step_allocations > hooks.step_limits->most_allocations_a_step ||
        hooks.step_bytes > hooks.step_limits->most_bytes_a_step)
        end_runaway_step();
}

// Counts an allocation of `bytes` and tells whether it is made to fail.
bool armed_to_fail(std::size_t bytes)
{
    ++hooks.made;
    if (hooks.step_limits)
        count_in_step(bytes);
    // Latches: with allocations_left at 2, two requests succeed, the third finds 0 and sets
    // failing, and later ones fail until disarm.
    if (hooks.failing || hooks.allocations_left == 0) {
        hooks.failing = true;
        return true;
    }
    // no_limit means unarmed and must stay as it is, or a thread that was never armed would count
    // down.
    if (hooks.allocations_left != no_limit)
        --hooks.allocations_left;
    // Compares the size asked for, before rounding. This request itself still goes ahead; the next
    // one fails.
    if (bytes != 0 && bytes == hooks.block_before_failing)
        hooks.failing = true;
    return false;
}

// Null where the hooks or the memory say no. aligned_alloc wants a size that is a whole
// multiple of the alignment; a size of 0 still gets a block of its own.
void *allocate(std::size_t bytes, std::size_t alignment = alignof(std::max_align_t)) noexcept
{
    // armed_to_fail comes first so that an oversized request is counted too. The second test keeps
    // the sum below from wrapping.
    if (armed_to_fail(bytes) || bytes > no_limit - alignment)
        return nullptr;
    // For alignment 16, 20 bytes give 35, then 35 / 16 * 16 = 32; 0 bytes give 16.
    const std::size_t rounded = (bytes == 0 ? 1 : bytes) + alignment - 1;
    return std::aligned_alloc(alignment, rounded / alignment * alignment);
}

void *allocate(std::size_t bytes, std::align_val_t alignment) noexcept
{
    return allocate(bytes, static_cast<std::size_t>(alignment));
}

// The pack is empty or one std::align_val_t; when empty, allocate uses its default alignment.
template <typename... Alignment>
void *allocate_or_throw(std::size_t bytes, Alignment... alignment)
{
    if (void *block = allocate(bytes, alignment...))
        return block;
    throw std::bad_alloc();
}

} // namespace

namespace Qor::Testing {

std::uint64_t AllocationHooks::made_on_this_thread()
{
    return hooks.made;
}

void AllocationHooks::fail_after_allocations(std::size_t allocations)
{
    hooks.allocations_left = allocations;
}

void AllocationHooks::fail_after_block_of(std::size_t bytes)
{
    hooks.block_before_failing = bytes;
}

// Leaves made and the step's counts alone, since a step goes on after its call is disarmed.
void AllocationHooks::disarm()
{
    hooks.allocations_left = no_limit;
    hooks.block_before_failing = 0;
    hooks.failing = false;
}

// Keeps only the address of limits, which must outlive the step.
AllocationHooks::BoundedStep::BoundedStep(const WalkLimits &limits)
{
    hooks.step_limits = &limits;
    hooks.step_allocations = 0;
    hooks.step_bytes = 0;
}

AllocationHooks::BoundedStep::~BoundedStep()
{
    hooks.step_limits = nullptr;
}

} // namespace Qor::Testing

// Every form, so that no memory comes from one allocator and goes back to another.
void *operator new(std::size_t bytes)
{
    return allocate_or_throw(bytes);
}
void *operator new[](std::size_t bytes)
{
    return allocate_or_throw(bytes);
}
void *operator new(std::size_t bytes, std::align_val_t alignment)
{
    return allocate_or_throw(bytes, alignment);
}
void *operator new[](std::size_t bytes, std::align_val_t alignment)
{
    return allocate_or_throw(bytes, alignment);
}
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept
{
    return allocate(bytes);
}
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept
{
    return allocate(bytes);
}
void *operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(bytes, alignment);
}
void *operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocate(bytes, alignment);
}

// std::free releases what std::aligned_alloc gave whatever the alignment, so the delete forms can
// ignore size and alignment.
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete[](void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(block);
}
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(block);
}
