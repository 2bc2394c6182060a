#ifndef QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_
#define QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_

#include <cstddef>
#include <cstdint>
#include <new>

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

    // Walks the error paths of a call: for each allocation that `call(object)` makes, it calls
    // it on a fresh `make()` with that allocation failing and every one after it, then
    // `after_failure(object, allocations)` with nothing failing, `allocations` being how many
    // had succeeded. Ends at the first call that makes all it needs, and returns how many
    // failed. A failure that the call swallows is walked as one it throws; any other exception
    // passes.
    template <typename Make, typename Call, typename AfterFailure>
    static std::size_t fail_each_in_turn(Make make, Call call, AfterFailure after_failure)
    {
        for (std::size_t allocations = 0;; ++allocations) {
            auto object = make();
            const std::uint64_t before = made_on_this_thread();
            fail_after_allocations(allocations);
            try {
                call(object);
            } catch (const std::bad_alloc &) {
            } catch (...) {
                disarm();
                throw;
            }
            disarm();
            if (made_on_this_thread() - before <= allocations)
                return allocations;
            after_failure(object, allocations);
        }
    }
};

} // namespace Qor::Testing

#endif
