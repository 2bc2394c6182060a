/*
 * Keeps the state of a device's buttons and axes and reports changes through signals. The setters
 * store the new value before they emit, so a slot that queries the device already sees it.
 */
#include "input/device.h"

#include "strings/formatter.h"

namespace Qor::Input {

std::string Device::get_button_name(unsigned button) const
{
    return format("Button %d", button);
}

std::string Device::get_axis_name(unsigned axis) const
{
    return format("Axis %d", axis);
}

bool Device::get_button_state(unsigned button) const
{
    return button < buttons_.size() && buttons_[button] != 0;
}

float Device::get_axis_value(unsigned axis) const
{
    return axis < axes_.size() ? axes_[axis] : 0.0f;
}

void Device::set_button_state(unsigned button, bool state, bool event)
{
    if (button >= buttons_.size())
        buttons_.resize(std::size_t(button) + 1, 0);
    // Added entries are 0, so releasing button 9 on an empty device grows the vector to ten but
    // reports nothing.
    if ((buttons_[button] != 0) == state)
        return;
    buttons_[button] = state ? 1 : 0;
    if (!event)
        return;
    if (state)
        signal_button_press(button);
    else
        signal_button_release(button);
}

void Device::set_axis_value(unsigned axis, float value, bool event)
{
    if (axis >= axes_.size())
        axes_.resize(std::size_t(axis) + 1, 0.0f);
    const float old = axes_[axis];
    if (old == value)
        return;
    axes_[axis] = value;
    if (event)
        signal_axis_motion(axis, value, value - old);
}

} // namespace Qor::Input
