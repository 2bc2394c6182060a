#ifndef QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_
#define QOR_STRINGS_TESTING_ALLOCATIONHOOKS_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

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

    // What a walk of the error paths must find, and how far it may go before it fails as one
    // that runs away.
    struct WalkLimits {
        // Fewer failing allocations than this, and the walk fails: the call no longer
        // allocates where it did, and would pass without checking anything. 0 for a walk of
        // one position of a case, whose case counts its positions' failures.
        std::size_t fewest_failures = 1;
        std::size_t most_failures = 5'000;
        // Allocations and bytes asked for by one step: make(), call() and after_failure().
        std::uint64_t most_allocations_a_step = 2'000'000;
        std::uint64_t most_bytes_a_step = std::uint64_t{1} << 30;
    };

    struct walked_too_little : std::logic_error {
        using std::logic_error::logic_error;
    };
    struct runs_away : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Walks the error paths of a call: for each allocation that `call(object)` makes, it calls
    // it on a fresh `make()` with that allocation failing and every one after it, then
    // `after_failure(object, allocations)` with nothing failing, `allocations` being how many
    // had succeeded. Ends at the first call that makes all it needs, and returns how many
    // failed. A failure that the call swallows is walked as one it throws; any other exception
    // passes.
    //
    // A walk that fails fewer allocations than its limits ask throws walked_too_little; one
    // that fails more than they allow throws runs_away. A step that allocates more than they
    // allow ends the program with a message, since its call may never give control back.
    template <typename Make, typename Call, typename AfterFailure>
    static std::size_t fail_each_in_turn(Make make, Call call, AfterFailure after_failure,
                                         const WalkLimits &limits)
    {
        for (std::size_t allocations = 0;; ++allocations) {
            if (allocations > limits.most_failures)
                throw runs_away("the walk failed " + std::to_string(limits.most_failures) +
                                " allocations and the call asks for more: it runs away");
            const BoundedStep step(limits);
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
            if (made_on_this_thread() - before <= allocations) {
                if (allocations < limits.fewest_failures)
                    throw walked_too_little("the walk failed " + std::to_string(allocations) +
                                            " allocations of the call, fewer than " +
                                            std::to_string(limits.fewest_failures));
                return allocations;
            }
            after_failure(object, allocations);
        }
    }

    // With the default limits. An overload rather than a default argument, which clang does
    // not take from a nested struct's member initializers within the class.
    template <typename Make, typename Call, typename AfterFailure>
    static std::size_t fail_each_in_turn(Make make, Call call, AfterFailure after_failure)
    {
        return fail_each_in_turn(std::move(make), std::move(call), std::move(after_failure),
                                 WalkLimits{});
    }

private:
    // Past its limits, the calling thread's allocations end the program while it lives.
    class BoundedStep {
    public:
        explicit BoundedStep(const WalkLimits &limits);
        ~BoundedStep();
        BoundedStep(const BoundedStep &) = delete;
        BoundedStep &operator=(const BoundedStep &) = delete;
    };
};

} // namespace Qor::Testing

#endif
