#ifndef QOR_CORE_MUTEX_H_
#define QOR_CORE_MUTEX_H_

#include "core/noncopyable.h"

#include <pthread.h>

namespace Qor {

// A plain, non-recursive lock: locking it twice from one thread blocks that thread.
// Failures throw system_error naming the POSIX call.
class Mutex : private NonCopyable {
public:
    Mutex();
    ~Mutex();

    void lock();
    // True when the lock was taken, false when another holder has it.
    bool trylock();
    void unlock();

private:
    friend class Semaphore;

    pthread_mutex_t mutex_;
};

} // namespace Qor

#endif
