/*
 * Checks Mutex and MutexLock by probing, from a second thread, whether the mutex is free.
 */
#include "core/mutex.h"
#include "core/mutexlock.h"

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Qor {
namespace {

// Leaves the mutex as it found it: a lock it manages to take is given back before it returns.
bool trylock_elsewhere(Mutex &mutex)
{
    // The async policy forces a separate thread, and get() waits for its answer.
    return std::async(std::launch::async,
                      [&] {
                          bool taken = mutex.trylock();
                          // The thread that locked the mutex has to unlock it, so this cannot be
                          // left to the caller.
                          if (taken)
                              mutex.unlock();
                          return taken;
                      })
        .get();
}

TEST(Mutex, TrylockTakesAFreeMutexAndFailsOnAHeldOne)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.trylock());
    EXPECT_FALSE(trylock_elsewhere(mutex));
    mutex.unlock();
    EXPECT_TRUE(trylock_elsewhere(mutex));
}

TEST(Mutex, LockExcludesOtherThreads)
{
    Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                MutexLock lock(mutex);
                // Without the lock, concurrent increments could be lost and the total fall short
                // of 4 * 20000 = 80000.
                ++counter;
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(MutexLock, ReleasesTheMutexWhenAnExceptionPasses)
{
    Mutex mutex;
    try {
        MutexLock lock(mutex);
        EXPECT_FALSE(trylock_elsewhere(mutex));
        // Unwinding destroys the guard before the handler runs, so the mutex is free afterwards.
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(trylock_elsewhere(mutex));
}

} // namespace
} // namespace Qor
