#include "io/flushlistener.h"

#include <utility>

namespace Qor::IO {

FlushListener::~FlushListener()
{
    disconnect();
}

void FlushListener::connect(Base &stream, std::function<void()> flush)
{
    auto cell = std::make_shared<std::function<void()>>(std::move(flush));
    try {
        slot_ = stream.signal_flush_required.connect([cell] {
            if (*cell)
                (*cell)();
        });
    } catch (...) {
        // The signal may have kept the slot.
        *cell = nullptr;
        throw;
    }
    flush_ = std::move(cell);
}

void FlushListener::disconnect()
{
    if (!flush_ || !*flush_)
        return;
    *flush_ = nullptr;
    slot_->disconnect();
}

} // namespace Qor::IO
