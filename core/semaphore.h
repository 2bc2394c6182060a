#ifndef QOR_CORE_SEMAPHORE_H_
#define QOR_CORE_SEMAPHORE_H_

#include "core/noncopyable.h"
#include "core/timedelta.h"

#include <memory>

namespace Qor {

// A counting semaphore whose count stops at a limit: a signal at the limit wakes a waiter but
// is not counted. Failures throw system_error naming the POSIX call.
class Semaphore : private NonCopyable {
public:
    explicit Semaphore(unsigned limit);
    ~Semaphore();

    // Counts one signal, up to the limit, and wakes one waiter.
    void signal();
    // Waits until the count is above 0, then takes one from it.
    void wait();
    // As wait(), giving up after the timeout: false when it ran out. A timeout of 0 or less
    // only takes a signal that is already there.
    bool wait(const Time::TimeDelta &timeout);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Qor

#endif
