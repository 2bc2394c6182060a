#ifndef QOR_IO_FLUSHLISTENER_H_
#define QOR_IO_FLUSHLISTENER_H_

#include "core/noncopyable.h"
#include "io/base.h"

#include <functional>
#include <memory>
#include <utility>

namespace Qor::IO {

// Calls a function whenever a stream emits signal_flush_required (or another of its signals),
// from connect until it is disconnected or destroyed; the stream must outlive it. It stands in for
// binding a sigc::trackable, which is unsafe when memory runs out: a dying trackable needs memory
// to drop its slots, and a connect that fails half way may leave a slot that nothing tracks. This
// slot reaches the function through a cell that the listener empties as it goes, and the listener
// drops the slot itself.
class FlushListener : private NonCopyable {
public:
    FlushListener() = default;
    ~FlushListener();

    // Once.
    void connect(Base &stream, std::function<void()> flush)
    {
        connect(stream.signal_flush_required, std::move(flush));
    }
    void connect(sigc::signal<void> &signal, std::function<void()> call);
    // Stops the calls; for an owner that must stop listening under a lock.
    void disconnect();

private:
    std::shared_ptr<std::function<void()>> call_;
    sigc::signal<void>::iterator slot_;
};

} // namespace Qor::IO

#endif
