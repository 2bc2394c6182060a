#include "core/semaphore.h"
#include "core/testblocked.h"
#include "core/time.h"

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

using Time::msec;
using Time::TimeDelta;

// Short enough to keep the tests fast; a wait that should block is only probed with it.
const TimeDelta probe = 20 * msec;

TEST(Semaphore, SignalsAboveTheLimitAreNotCounted)
{
    struct Case {
        unsigned limit;
        int signals;
    };
    for (Case c : {Case{1, 2}, Case{3, 4}}) {
        Semaphore semaphore(c.limit);
        for (int i = 0; i < c.signals; ++i)
            semaphore.signal();
        for (unsigned i = 0; i < c.limit; ++i)
            EXPECT_TRUE(semaphore.wait(probe)) << "limit " << c.limit << ", wait " << i;
        EXPECT_FALSE(semaphore.wait(probe)) << "limit " << c.limit;
    }
}

TEST(Semaphore, TimedWaitGivesUpAfterTheTimeout)
{
    Semaphore semaphore(1);
    Time::TimeStamp start = Time::now();
    EXPECT_FALSE(semaphore.wait(50 * msec));
    EXPECT_GE(Time::now() - start, 50 * msec);
}

TEST(Semaphore, TimeoutsAtTheEdgesOfTheRange)
{
    Semaphore semaphore(1);
    EXPECT_FALSE(semaphore.wait(TimeDelta(-1)));
    EXPECT_FALSE(semaphore.wait(Time::zero));
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(TimeDelta(std::numeric_limits<std::int64_t>::max())));
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(TimeDelta(-1)));
}

TEST(Semaphore, WaitersAreWokenBySignals)
{
    Semaphore semaphore(1);
    const pid_t waiter = Testing::thread_id();
    std::atomic<int> blocked = 0;
    std::atomic<int> woken = 0;
    std::thread signaller([&] {
        // Each signal comes only once the waiter took the last one and sleeps again: a
        // signal sent while the count is at its limit would be dropped.
        for (int i = 0; i < 2; ++i) {
            while (woken < i)
                std::this_thread::yield();
            blocked += Testing::wait_until_blocked(waiter, SYS_futex);
            semaphore.signal();
        }
    });
    semaphore.wait();
    ++woken;
    EXPECT_TRUE(semaphore.wait(20 * Time::sec));
    signaller.join();
    EXPECT_EQ(blocked, 2);
}

TEST(Semaphore, EachSignalReleasesOneWaiter)
{
    Semaphore semaphore(4);
    std::atomic<int> passed = 0;
    std::atomic<pid_t> ids[4] = {};
    std::atomic<bool> through[4] = {};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&, i] {
            ids[i] = Testing::thread_id();
            semaphore.wait();
            through[i] = true;
            ++passed;
        });
    for (int i = 0; i < 3; ++i)
        semaphore.signal();
    while (passed < 3)
        std::this_thread::yield();
    // The one left over stays asleep on the condition variable.
    for (int i = 0; i < 4; ++i) {
        if (through[i])
            continue;
        while (ids[i] == 0)
            std::this_thread::yield();
        EXPECT_TRUE(Testing::wait_until_blocked(ids[i], SYS_futex));
    }
    EXPECT_EQ(passed, 3);
    semaphore.signal();
    for (auto &waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed, 4);
}

} // namespace
} // namespace Qor
