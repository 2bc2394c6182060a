#include "core/throwhook.h"

#include <atomic>

namespace Qor::Debug {

namespace {

std::atomic<bool> backtrace_enabled{false};

// Plain thread-local values, so that they stay usable while the thread's other thread-local
// objects are being destroyed, and a throw from a destructor at the thread's end is safe.
thread_local Backtrace *last_backtrace = nullptr;
thread_local bool backtrace_released = false;
thread_local bool capturing = false;

struct BacktraceRelease {
    ~BacktraceRelease()
    {
        delete last_backtrace;
        last_backtrace = nullptr;
        backtrace_released = true;
    }
};

// Created on first use and freed when the thread ends; null after that.
Backtrace *thread_backtrace()
{
    if (!last_backtrace && !backtrace_released) {
        thread_local BacktraceRelease release;
        last_backtrace = new Backtrace;
    }
    return last_backtrace;
}

} // namespace

void enable_exception_backtrace(bool on)
{
    backtrace_enabled.store(on, std::memory_order_relaxed);
}

const Backtrace &get_exception_backtrace()
{
    static const Backtrace none;
    const Backtrace *backtrace = thread_backtrace();
    return backtrace ? *backtrace : none;
}

void Detail::note_throw() noexcept
{
    // The capture allocates; a bad_alloc thrown by it passes through here again and must not
    // start another capture.
    if (!backtrace_enabled.load(std::memory_order_relaxed) || capturing)
        return;
    capturing = true;
    try {
        Backtrace backtrace = Backtrace::create();
        if (Backtrace *last = thread_backtrace())
            *last = std::move(backtrace);
    } catch (...) {
        if (last_backtrace)
            last_backtrace->clear();
    }
    capturing = false;
}

} // namespace Qor::Debug
