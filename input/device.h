#ifndef QOR_INPUT_DEVICE_H_
#define QOR_INPUT_DEVICE_H_

#include "core/noncopyable.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sigc++/signal.h>

namespace Qor::Input {

// An input device: numbered buttons that are up or down and numbered axes with values. Slots
// are called in connection order until one returns true, which hides the input from the rest.
class Device : private NonCopyable {
public:
    // Stops at the first slot that returns true.
    struct FirstTrue {
        using result_type = bool;

        template <typename Iterator>
        bool operator()(Iterator first, Iterator last) const
        {
            for (; first != last; ++first) {
                if (*first)
                    return true;
            }
            return false;
        }
    };

    template <typename... Args>
    using Signal = typename sigc::signal<bool, Args...>::template accumulated<FirstTrue>;

    Device() = default;
    virtual ~Device() = default;

    Signal<unsigned> signal_button_press;
    Signal<unsigned> signal_button_release;
    // Axis, value and change.
    Signal<unsigned, float, float> signal_axis_motion;

    // "Button %d" and "Axis %d".
    virtual std::string get_button_name(unsigned button) const;
    virtual std::string get_axis_name(unsigned axis) const;

    // False and 0 for buttons and axes the device does not have.
    bool get_button_state(unsigned button) const;
    float get_axis_value(unsigned axis) const;
    const std::string &get_name() const { return name_; }

protected:
    // Emit their signal on a change when event is true; the vectors grow as needed.
    void set_button_state(unsigned button, bool state, bool event);
    void set_axis_value(unsigned axis, float value, bool event);

    std::string name_;
    std::vector<std::uint8_t> buttons_;
    std::vector<float> axes_;
};

} // namespace Qor::Input

#endif
