#ifndef QOR_INPUT_KEYBOARD_H_
#define QOR_INPUT_KEYBOARD_H_

#include "input/device.h"

#include <string>

#include <sigc++/trackable.h>

namespace Qor::Graphics {
class Window;
struct Event;
} // namespace Qor::Graphics

namespace Qor::Input {

// The keyboard of one window: 256 buttons numbered by Key, and the characters typed.
class Keyboard : public Device, public sigc::trackable {
public:
    explicit Keyboard(Graphics::Window &window);

    // The byte a key press types, 0 to 255.
    Signal<unsigned> signal_character;

    // "None" for 0, else X's name of the key, else the Device's name.
    std::string get_button_name(unsigned button) const override;

    // A key event of the window.
    void input_event(const Graphics::Event &event);

private:
    Graphics::Window &window_;
};

} // namespace Qor::Input

#endif
