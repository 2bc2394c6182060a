#ifndef QOR_IO_EVENTOBJECT_H_
#define QOR_IO_EVENTOBJECT_H_

#include "io/base.h"

#include <cstdint>

#include <sigc++/signal.h>

namespace Qor::IO {

class Handle;

// Events of a watched descriptor.
enum PollEvent : std::uint32_t {
    P_INPUT = 1,
    P_HANGUP = 16,
};

constexpr PollEvent operator|(PollEvent a, PollEvent b)
{
    return PollEvent(std::uint32_t(a) | std::uint32_t(b));
}

// A stream whose descriptor can be watched: it announces the events it wants and turns the
// reported ones into signals.
class EventObject : public Base {
public:
    sigc::signal<void> signal_data_available;
    // Emitted with the new set when the events of interest change.
    sigc::signal<void, PollEvent> signal_events_changed;

    virtual const Handle &get_event_handle() = 0;

    PollEvent get_events() const { return events_; }
    // Reports events of the descriptor: input emits signal_data_available, a hang-up
    // signal_end_of_file (the eof flag stays), then on_event runs.
    void event(PollEvent e);

protected:
    void set_events(PollEvent e);
    virtual void on_event(PollEvent) {}

private:
    PollEvent events_ = PollEvent(0);
};

} // namespace Qor::IO

#endif
