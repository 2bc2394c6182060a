#include "input/keyboard.h"

#include "graphics/eventprivate.h"
#include "graphics/window.h"
#include "input/key.h"

#include <X11/Xutil.h>

namespace Qor::Input {

Keyboard::Keyboard(Graphics::Window &window)
    : window_(window)
{
    name_ = "Keyboard";
    buttons_.assign(256, 0);
    window_.signal_input_event.connect(sigc::mem_fun(*this, &Keyboard::input_event));
}

std::string Keyboard::get_button_name(unsigned button) const
{
    if (button == 0)
        return "None";
    const unsigned keysym = key_to_sys(button);
    if (keysym != 0) {
        if (const char *name = XKeysymToString(keysym))
            return name;
    }
    return Device::get_button_name(button);
}

// Buttons follow the unshifted keysym, so Shift+a is still KEY_A; characters follow the
// keyboard state. Key repeat arrives as release and press pairs unless the window drops them.
void Keyboard::input_event(const Graphics::Event &event)
{
    if (event.x.type != KeyPress && event.x.type != KeyRelease)
        return;
    XKeyEvent key = event.x.xkey;
    const bool press = key.type == KeyPress;
    const KeySym keysym = XLookupKeysym(&key, 0);
    if (keysym != NoSymbol) {
        if (const unsigned code = sys_to_key(unsigned(keysym)))
            set_button_state(code, press, true);
    }
    if (!press)
        return;
    char byte = 0;
    if (XLookupString(&key, &byte, 1, nullptr, nullptr) == 1)
        signal_character(static_cast<unsigned char>(byte));
}

} // namespace Qor::Input
