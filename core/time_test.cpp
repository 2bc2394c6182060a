/*
 * Checks the conversions with exact numbers and the clocks and sleep() against real time. The
 * interruption test needs a second thread: it signals the sleeping one, whose handler records the
 * moment in interrupted_at, and the test then measures how long the sleep went on after it.
 */
#include "core/system_error.h"
#include "core/time.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

#include <gtest/gtest.h>

namespace Qor::Time {
namespace {

using namespace std::chrono_literals;

TEST(Time, ConversionsToAndFromSystemStructures)
{
    timeval tv = rawtime_to_timeval(-1500000);
    EXPECT_EQ(tv.tv_sec, -1);
    EXPECT_EQ(tv.tv_usec, -500000);
    EXPECT_EQ(timeval_to_rawtime(tv), -1500000);

    timespec ts = rawtime_to_timespec(2000001);
    EXPECT_EQ(ts.tv_sec, 2);
    EXPECT_EQ(ts.tv_nsec, 1000);
    EXPECT_EQ(timeval_to_rawtime(rawtime_to_timeval(123456789012345)), 123456789012345);
}

TEST(Time, NowIsTheWallClock)
{
    auto system = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // The two clocks are read one after the other, so only a rough match within a minute is asked
    // for.
    EXPECT_LT(std::abs(now().raw() - system), 60 * sec.raw());
}

TEST(Time, CpuTimeGrowsWithWork)
{
    TimeDelta start = get_cpu_time();
    // Volatile keeps the loop's work from being optimized away, so it really uses processor time.
    volatile unsigned sink = 0;
    while (get_cpu_time() - start < 5 * msec)
        for (int i = 0; i < 100000; ++i)
            sink = sink + i;
    EXPECT_GE(get_cpu_time() - start, 5 * msec);
}

TEST(Time, SleepRejectsANegativeSpanAndReturnsAtOnceForZero)
{
    sleep(zero);
    try {
        // A count of -1 becomes -1000 nanoseconds, which nanosleep refuses with EINVAL.
        sleep(TimeDelta(-1));
        FAIL() << "no error";
    } catch (const system_error &e) {
        EXPECT_STREQ(e.what(), "nanosleep: Invalid argument");
    }
}

// Stays at the clock's epoch until the handler runs, which is how the test tells that no signal
// came.
std::chrono::steady_clock::time_point interrupted_at;

void note_interruption(int)
{
    interrupted_at = std::chrono::steady_clock::now();
}

TEST(Time, AnInterruptedSleepSleepsTheWholeSpanAgain)
{
    struct sigaction action = {}, previous = {};
    action.sa_handler = note_interruption; // without SA_RESTART: nanosleep fails with EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    pthread_t sleeper = pthread_self();
    std::thread interrupter([sleeper] {
        std::this_thread::sleep_for(20ms);
        pthread_kill(sleeper, SIGUSR1);
    });
    sleep(300 * msec);
    auto woke = std::chrono::steady_clock::now();
    // Joined before the old handler returns: a signal arriving under the default action would end
    // the process.
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);

    ASSERT_NE(interrupted_at, std::chrono::steady_clock::time_point()) << "no signal came";
    ASSERT_LT(interrupted_at, woke) << "the signal came after the sleep";
    // Sleeping only the remainder would leave about 280 ms after a signal at 20 ms, so 300 ms
    // shows a full restart.
    EXPECT_GE(woke - interrupted_at, 300ms);
}

} // namespace
} // namespace Qor::Time
