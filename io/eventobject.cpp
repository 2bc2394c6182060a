/*
 * Stores the wanted events before announcing them, and turns reported ones into signals, input
 * before hang-up.
 */
#include "io/eventobject.h"

namespace Qor::IO {

void EventObject::set_events(PollEvent e)
{
    events_ = e;
    signal_events_changed.emit(e);
}

void EventObject::event(PollEvent e)
{
    if (e & P_INPUT)
        signal_data_available.emit();
    if (e & P_HANGUP)
        signal_end_of_file.emit();
    on_event(e);
}

} // namespace Qor::IO
