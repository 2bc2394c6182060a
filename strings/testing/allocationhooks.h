#ifndef QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_
#define QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_

#include <cstddef>
#include <cstdint>

namespace Qor::Testing {

// A program that links allocationhooks.cpp has every form of the global operator new and delete
// replaced by these hooks: they count each thread's allocations, and make them fail on a thread
// that arms them, from then on until it disarms them.
class AllocationHooks {
public:
    // The allocations asked for on the calling thread so far, those that failed too.
    static std::uint64_t made_on_this_thread();

    // After `allocations` more on the calling thread, the ones that follow fail.
    static void fail_after_allocations(std::size_t allocations);

    // Once the calling thread has allocated a block of `bytes` (not 0), the ones that follow fail.
    static void fail_after_block_of(std::size_t bytes);

    // The calling thread's allocations no longer fail.
    static void disarm();
};

} // namespace Qor::Testing

#endif
