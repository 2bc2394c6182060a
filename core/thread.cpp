#include "core/thread.h"

#include "core/demangle.h"
#include "core/system_error.h"
#include "strings/formatter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <sched.h>
#include <stdexcept>
#include <typeinfo>

namespace Qor {

// What the new thread needs to start, on the launcher's stack: the object may be destroyed as
// soon as launch returns.
struct Thread::Start {
    Thread *thread;
    Body body;
    // Set by the new thread just before it calls the body, as its last access to this record.
    std::atomic<bool> reached_main = false;
};

namespace {

// The thread object whose body runs on this thread, until the body destroys that object.
thread_local Thread *current_thread = nullptr;

// An exception must not leave a thread's entry, where it would end the process.
void report_uncaught(const std::string &thread_name, const std::string &type,
                     const std::string &what)
{
    try {
        std::string text = format("Thread \"%s\" ended by an uncaught exception: %s: %s\n",
                                  thread_name, type, what);
        std::fputs(text.c_str(), stderr);
    } catch (...) {
        std::fputs("A thread ended by an uncaught exception.\n", stderr);
    }
}

} // namespace

Thread::Thread(const std::string &name)
    : name_(name)
{}

Thread::~Thread()
{
    if (is_current()) {
        // Destroyed by its own body: nobody is left to join it, and the entry must leave the
        // object alone once the body returns.
        current_thread = nullptr;
        pthread_detach(handle_);
        return;
    }
    kill();
    join();
}

void Thread::launch()
{
    Start start{this, find_main()};
    // Running is stored before the thread exists, so that a body that ends at once is not
    // marked running again after it finished.
    State expected = created;
    if (!state_.compare_exchange_strong(expected, running))
        throw std::logic_error("already launched");
    if (int result = pthread_create(&handle_, nullptr, &Thread::entry, &start)) {
        state_ = created;
        throw system_error("pthread_create", result);
    }
    // The new thread reads the record on this stack until it signals; after that it touches
    // nothing of ours before it calls the body. Spinning lets it signal with a plain store; a
    // blocking wait would need a wake-up call in between. The body may already have destroyed
    // the object here: only the record is read.
    while (!start.reached_main.load(std::memory_order_acquire))
        sched_yield();
}

void Thread::join()
{
    State state = state_.load();
    if (state == created || state == joined || is_current())
        return;
    pthread_join(handle_, nullptr);
    state_ = joined;
}

void Thread::kill()
{
    State expected = running;
    if (state_.compare_exchange_strong(expected, killed))
        pthread_cancel(handle_);
}

// Once launch returns, the object's destructors may rewrite its virtual table pointer, so the
// new thread must not dispatch through it: the launcher looks the body up. A pointer to a
// virtual member function holds, in the Itanium C++ ABI that g++ and clang follow here, one
// plus the byte offset of the function's slot in the virtual table, and the adjustment of this.
Thread::Body Thread::find_main()
{
    struct MemberPointer {
        std::uintptr_t slot_plus_one;
        std::ptrdiff_t this_adjustment;
    } member;
    const auto main_member = &Thread::main;
    static_assert(sizeof main_member == sizeof member);
    std::memcpy(&member, &main_member, sizeof member);
    if (!(member.slot_plus_one & 1) || member.this_adjustment != 0)
        throw std::logic_error("Thread::main is no virtual function of the ABI");
    const char *table;
    std::memcpy(&table, static_cast<const void *>(this), sizeof table);
    Body body;
    std::memcpy(&body, table + member.slot_plus_one - 1, sizeof body);
    return body;
}

bool Thread::is_current() const
{
    State state = state_.load();
    return state != created && state != joined && pthread_equal(handle_, pthread_self());
}

void *Thread::entry(void *start)
{
    Start &record = *static_cast<Start *>(start);
    record.thread->run(record);
    return nullptr;
}

// The cancellation exception has no object; binding it to the handler's reference is sound but
// trips the sanitizer's null check.
__attribute__((no_sanitize("null"))) void Thread::run(Start &start)
{
    current_thread = this;
    // Marks the end also when the body leaves through pthread_exit.
    struct Finish {
        Thread &thread;
        ~Finish()
        {
            if (current_thread != &thread)
                return; // the body destroyed the object
            State expected = running;
            thread.state_.compare_exchange_strong(expected, finished);
        }
    } finish{*this};

    const std::string name = name_;
    if (!name.empty())
        pthread_setname_np(pthread_self(), name.c_str());
    try {
        const Body body = start.body;
        start.reached_main.store(true, std::memory_order_release);
        body(this);
    } catch (abi::__forced_unwind &) {
        throw; // cancellation must unwind to the end of the thread
    } catch (const std::exception &e) {
        report_uncaught(name, Debug::demangle(typeid(e)), e.what());
    } catch (...) {
        report_uncaught(name, "unknown exception", "");
    }
}

} // namespace Qor
