#ifndef QOR_CORE_MUTEXLOCK_H_
#define QOR_CORE_MUTEXLOCK_H_

#include "core/mutex.h"
#include "core/noncopyable.h"

namespace Qor {

// Holds a mutex for the lifetime of the guard, also when an exception passes.
class MutexLock : private NonCopyable {
public:
    explicit MutexLock(Mutex &mutex)
        : mutex_(mutex)
    {
        mutex_.lock();
    }
    ~MutexLock() { mutex_.unlock(); }

private:
    Mutex &mutex_;
};

} // namespace Qor

#endif
