#include "core/semaphore.h"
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
    std::thread signaller([&] {
        Time::sleep(probe);
        semaphore.signal();
        Time::sleep(probe);
        semaphore.signal();
    });
    semaphore.wait();
    EXPECT_TRUE(semaphore.wait(10 * Time::sec));
    signaller.join();
}

TEST(Semaphore, EachSignalReleasesOneWaiter)
{
    Semaphore semaphore(4);
    std::atomic<int> passed = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            semaphore.wait();
            ++passed;
        });
    for (int i = 0; i < 3; ++i)
        semaphore.signal();
    Time::sleep(probe);
    EXPECT_LE(passed, 3);
    semaphore.signal();
    for (auto &waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed, 4);
}

} // namespace
} // namespace Qor
