#ifndef QOR_CORE_THREAD_H_
#define QOR_CORE_THREAD_H_

#include "core/noncopyable.h"

#include <atomic>
#include <pthread.h>
#include <string>

namespace Qor {

// A system thread that runs the virtual main() of a subclass.
//
// The object must outlive its body, or be destroyed by the body itself (the thread is then
// detached). A subclass whose body uses its own members tells the body to stop and joins in its
// own destructor: by the time ~Thread runs, those members are gone.
// ~Thread is the last resort for a body still running: it cancels the body and waits for it to
// unwind, which never ends the process but waits as long as the body takes to reach its next
// cancellation point (a blocking wait, sleep or read).
class Thread : private NonCopyable {
public:
    enum State {
        created,  // not launched yet
        running,  // launched, body not returned
        finished, // the body returned (or ended by an exception, which is reported)
        killed,   // cancelled by kill() while running
        joined,   // waited for by join()
    };

    // The name is given to the system for the new thread; a name that the system refuses (more
    // than 15 bytes on Linux) leaves the thread unnamed.
    explicit Thread(const std::string &name = std::string());
    virtual ~Thread();

    // Starts main() in a new thread and returns once that thread has reached it, so that the
    // object may be destroyed at once. Throws std::logic_error "already launched" after the
    // first launch, system_error "pthread_create" when no thread can be made.
    void launch();
    // Waits for a launched thread to end; does nothing before launch, after a join, or when
    // called from the thread itself.
    void join();
    // Cancels a running body: it unwinds, running its destructors, at its next cancellation
    // point. Does nothing in any other state. The thread is still to be joined.
    void kill();

    State get_state() const { return state_.load(); }

protected:
    virtual void main() = 0;

private:
    struct Start;
    // The final overrider of main, called with the object as its this.
    using Body = void (*)(Thread *);

    static void *entry(void *start);
    Body find_main();
    void run(Start &start);
    bool is_current() const;

    pthread_t handle_{};
    std::string name_;
    std::atomic<State> state_{created};
};

} // namespace Qor

#endif
