/*
 * Links a signal to a function through a shared cell, which disconnect empties before it drops the
 * slot, so that later calls of disconnect return early.
 */
#include "io/flushlistener.h"

#include <utility>

namespace Qor::IO {

FlushListener::~FlushListener()
{
    disconnect();
}

void FlushListener::connect(sigc::signal<void> &signal, std::function<void()> call)
{
    auto cell = std::make_shared<std::function<void()>>(std::move(call));
    try {
        slot_ = signal.connect([cell] {
            if (*cell)
                (*cell)();
        });
    } catch (...) {
        // The signal may have kept the slot.
        *cell = nullptr;
        throw;
    }
    // Set only after the connection succeeded, so disconnect does not use an unset slot_.
    call_ = std::move(cell);
}

void FlushListener::disconnect()
{
    if (!call_ || !*call_)
        return;
    *call_ = nullptr;
    slot_->disconnect();
}

} // namespace Qor::IO
