/*
 * Builds the semaphore from a mutex, a condition and a count that the mutex guards. signal()
 * raises the count up to the limit and wakes a waiter, while both forms of wait() sleep until the
 * count is above 0 and then take one. The timed form turns its timeout into an absolute deadline
 * first.
 */
#include "core/semaphore.h"

#include "core/mutex.h"
#include "core/mutexlock.h"
#include "core/system_error.h"
#include "core/time.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <pthread.h>

namespace Qor {

struct Semaphore::State {
    explicit State(unsigned limit)
        : limit(limit)
    {
        // If this throws, the mutex, built before it, is destroyed by its own destructor, while
        // ~State does not run.
        if (int result = pthread_cond_init(&condition, nullptr))
            throw system_error("pthread_cond_init", result);
    }
    ~State() { pthread_cond_destroy(&condition); }

    Mutex mutex;
    pthread_cond_t condition;
    unsigned limit;
    unsigned count = 0;
};

namespace {

// The absolute time of the system clock, which the condition waits on, at which a wait of
// timeout gives up; it saturates instead of overflowing for very long timeouts.
timespec deadline_after(const Time::TimeDelta &timeout)
{
    std::int64_t start = Time::now().raw();
    std::int64_t wait = timeout.raw() > 0 ? timeout.raw() : 0;
    // Compares by subtraction because the sum itself could overflow: with start 100, any wait
    // above the maximum minus 100 gives the maximum.
    std::int64_t deadline = wait > std::numeric_limits<std::int64_t>::max() - start
                                ? std::numeric_limits<std::int64_t>::max()
                                : start + wait;
    return Time::rawtime_to_timespec(deadline);
}

} // namespace

Semaphore::Semaphore(unsigned limit)
    : state_(std::make_unique<State>(limit))
{}

Semaphore::~Semaphore() = default;

void Semaphore::signal()
{
    MutexLock lock(state_->mutex);
    // With a limit of 1, two signals that nobody waits for leave the count at 1, so just one later
    // wait passes at once.
    if (state_->count < state_->limit)
        ++state_->count;
    if (int result = pthread_cond_signal(&state_->condition))
        throw system_error("pthread_cond_signal", result);
}

void Semaphore::wait()
{
    MutexLock lock(state_->mutex);
    // Checked again after each wakeup, which may be spurious or come after another thread has
    // taken the count.
    while (state_->count == 0) {
        // Releases the mutex while sleeping, so that signal() can get in, and holds it again on
        // return.
        if (int result = pthread_cond_wait(&state_->condition, &state_->mutex.mutex_))
            throw system_error("pthread_cond_wait", result);
    }
    --state_->count;
}

bool Semaphore::wait(const Time::TimeDelta &timeout)
{
    // Fixed once, before locking, so that neither waiting for the mutex nor repeated wakeups
    // extend the timeout.
    timespec deadline = deadline_after(timeout);
    MutexLock lock(state_->mutex);
    while (state_->count == 0) {
        int result = pthread_cond_timedwait(&state_->condition, &state_->mutex.mutex_, &deadline);
        if (result == ETIMEDOUT)
            return false;
        if (result)
            throw system_error("pthread_cond_timedwait", result);
    }
    --state_->count;
    return true;
}

} // namespace Qor
