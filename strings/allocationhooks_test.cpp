#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// A walk of the error paths fails where it would pass without checking anything, or where its
// call runs away, rather than pass in silence or take the machine.

namespace Qor::Testing {
namespace {

// Makes `blocks` allocations of `bytes` each.
void allocate(std::size_t blocks, std::size_t bytes)
{
    std::vector<std::unique_ptr<char[]>> held;
    held.reserve(blocks);
    for (std::size_t i = 0; i < blocks; ++i)
        held.push_back(std::make_unique<char[]>(bytes));
}

int any_object()
{
    return 0;
}

void checks_nothing(int &, std::size_t) {}

TEST(AllocationHooks, AWalkOfACallThatAllocatesNothingFails)
{
    const auto nothing = [](int &) {};
    EXPECT_THROW(AllocationHooks::fail_each_in_turn(any_object, nothing, checks_nothing),
                 AllocationHooks::walked_too_little);
    EXPECT_EQ(AllocationHooks::fail_each_in_turn(any_object, nothing, checks_nothing,
                                                 {.fewest_failures = 0}),
              0u);

    const auto one_block = [](int &) { allocate(1, 16); };
    EXPECT_THROW(AllocationHooks::fail_each_in_turn(any_object, one_block, checks_nothing,
                                                    {.fewest_failures = 3}),
                 AllocationHooks::walked_too_little);
}

TEST(AllocationHooks, AWalkEndsAtTheFirstCallThatMakesAllItNeeds)
{
    std::vector<std::size_t> walked;
    EXPECT_EQ(AllocationHooks::fail_each_in_turn(
                  any_object, [](int &) { allocate(3, 16); },
                  [&](int &, std::size_t allocations) { walked.push_back(allocations); }),
              4u);
    // The vector's block, then each of the three.
    EXPECT_EQ(walked, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// A walk of a call that makes the vector's block and `blocks` more of `bytes`.
std::size_t walk_allocating(std::size_t blocks, std::size_t bytes,
                            const AllocationHooks::WalkLimits &limits)
{
    return AllocationHooks::fail_each_in_turn(
        any_object, [=](int &) { allocate(blocks, bytes); }, checks_nothing, limits);
}

TEST(AllocationHooks, AWalkPastItsFailuresRunsAway)
{
    EXPECT_THROW(walk_allocating(10, 16, {.most_failures = 5}), AllocationHooks::runs_away);
    // Eleven failures: allowed at exactly the limit, not one past it.
    EXPECT_EQ(walk_allocating(10, 16, {.most_failures = 11}), 11u);
    EXPECT_THROW(walk_allocating(10, 16, {.most_failures = 10}), AllocationHooks::runs_away);
}

// The limits of a step hold for each step alone: a walk whose steps together ask for more
// than one may runs to its end.
TEST(AllocationHooks, EachStepOfAWalkStartsItsCountsAfresh)
{
    EXPECT_EQ(walk_allocating(50, 16, {.most_allocations_a_step = 60}), 51u);
    EXPECT_EQ(walk_allocating(4, 1000, {.most_bytes_a_step = 5000}), 5u);
}

TEST(AllocationHooks, AStepPastItsAllocationsEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each failure caught and tried again, as a call that runs away may (for long enough).
    const auto retrying = [](int &) {
        for (int tries = 0; tries < 100'000; ++tries) {
            try {
                allocate(1, 16);
                return;
            } catch (const std::bad_alloc &) {
            }
        }
    };
    EXPECT_DEATH(AllocationHooks::fail_each_in_turn(any_object, retrying, checks_nothing,
                                                    {.most_allocations_a_step = 1000}),
                 "asked for 1001 allocations, .* past its limits: its call runs away");
    EXPECT_DEATH(AllocationHooks::fail_each_in_turn(
                     any_object, [](int &) { allocate(1, 4096); }, checks_nothing,
                     {.most_bytes_a_step = 4000}),
                 "past its limits: its call runs away");
}

} // namespace
} // namespace Qor::Testing
