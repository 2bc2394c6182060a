/*
 * Wraps the POSIX mutex calls and turns their error results into system_error.
 */
#include "core/mutex.h"

#include "core/system_error.h"

#include <cerrno>

namespace Qor {

Mutex::Mutex()
{
    // These calls return the error code rather than setting errno, so the result itself goes into
    // the exception.
    if (int result = pthread_mutex_init(&mutex_, nullptr))
        throw system_error("pthread_mutex_init", result);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex_);
}

void Mutex::lock()
{
    if (int result = pthread_mutex_lock(&mutex_))
        throw system_error("pthread_mutex_lock", result);
}

bool Mutex::trylock()
{
    int result = pthread_mutex_trylock(&mutex_);
    // A mutex that is already held is an ordinary answer here, not a failure.
    if (result == EBUSY)
        return false;
    if (result)
        throw system_error("pthread_mutex_trylock", result);
    return true;
}

void Mutex::unlock()
{
    if (int result = pthread_mutex_unlock(&mutex_))
        throw system_error("pthread_mutex_unlock", result);
}

} // namespace Qor
