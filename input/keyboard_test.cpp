// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gtest/gtest.h>

#include "input/keyboard.h"

#include "graphics/display.h"
#include "graphics/displayprivate.h"
#include "graphics/eventprivate.h"
#include "graphics/window.h"
#include "input/key.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

namespace Qor::Input {
namespace {

// A shown, focused window with its keyboard, recording presses (+code), releases (-code) and
// characters ('c').
class KeyboardTest : public testing::Test {
protected:
    // The handlers are connected before the window is shown, so the log misses nothing that
    // reaches the keyboard from then on.
    KeyboardTest()
    {
        keyboard.signal_button_press.connect([this](unsigned key) {
            log.push_back("+" + std::to_string(key));
            return false;
        });
        keyboard.signal_button_release.connect([this](unsigned key) {
            log.push_back("-" + std::to_string(key));
            return false;
        });
        // The character is logged as its decimal code: a typed a gives '97.
        keyboard.signal_character.connect([this](unsigned c) {
            log.push_back("'" + std::to_string(c));
            return false;
        });
        window.show();
        // The server must have handled the request to show the window first: setting the focus to
        // a window that is not viewable is an X error.
        XSync(connection(), False);
        XSetInputFocus(connection(), window.get_xid(), RevertToParent, CurrentTime);
        XSync(connection(), False);
        display.tick();
    }

    ::Display *connection() { return display.get_private().get(); }

    // Hands a made-up event straight to the window, so the log is complete on return and no
    // waiting is needed. The keycode comes from the server's current mapping, which Keyboard uses
    // to turn it back into a keysym.
    void key(int type, KeySym keysym, unsigned state = 0)
    {
        Graphics::Event event{};
        event.x.xkey.type = type;
        event.x.xkey.display = connection();
        event.x.xkey.window = window.get_xid();
        event.x.xkey.keycode = XKeysymToKeycode(connection(), keysym);
        event.x.xkey.state = state;
        window.event(event);
    }

    // Ticks until the log has count entries, for at most a minute: a busy X server may take
    // seconds to pass on what another client typed.
    void wait_for(std::size_t count)
    {
        wait_until([&] { return log.size() >= count; });
    }

    // Returns quietly when the time is up, 6000 rounds of 10 ms, and leaves it to the caller's
    // expectations to report what is missing.
    template <typename Condition>
    void wait_until(Condition done)
    {
        for (int i = 0; i < 6000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            display.tick();
        }
    }

    using Log = std::vector<std::string>;

    // The order matters: the window is built from the display and the keyboard from the window,
    // and destruction runs the other way.
    Graphics::Display display;
    Graphics::Window window{display, Graphics::WindowOptions()};
    Keyboard keyboard{window};
    Log log;
};

// The button is set before the character is signalled, hence +65 ahead of '97. A release types
// nothing.
TEST_F(KeyboardTest, PressAndRelease)
{
    key(KeyPress, XK_a);
    EXPECT_TRUE(keyboard.get_button_state(KEY_A));
    key(KeyRelease, XK_a);
    EXPECT_FALSE(keyboard.get_button_state(KEY_A));
    EXPECT_EQ(log, (Log{"+65", "'97", "-65"}));
}

// Only the state says Shift here, so no +192 appears. The button comes from the unshifted keysym,
// the character from the state: both are 65, the code of KEY_A and of 'A'.
TEST_F(KeyboardTest, ShiftKeepsTheKeyAndChangesTheCharacter)
{
    key(KeyPress, XK_a, ShiftMask);
    EXPECT_EQ(log, (Log{"+65", "'65"}));
}

// The apostrophe has no key code and logs only its character. Enter is button 10 but types a
// carriage return, 13.
TEST_F(KeyboardTest, KeysOutsideTheTableStillType)
{
    key(KeyPress, XK_apostrophe);
    key(KeyPress, XK_Return);
    key(KeyPress, XK_Return); // held: only the character again
    EXPECT_EQ(log, (Log{"'39", "+10", "'13", "'13"}));
}

TEST_F(KeyboardTest, OtherEventsAreIgnored)
{
    Graphics::Event event{};
    event.x.xbutton.type = ButtonPress;
    event.x.xbutton.window = window.get_xid();
    event.x.xbutton.button = 1;
    window.event(event);
    EXPECT_TRUE(log.empty());
}

// Code 1 has no keysym and falls through to the Device's name, while 256 throws in key_to_sys
// before that fallback is reached.
TEST_F(KeyboardTest, ButtonNames)
{
    EXPECT_EQ(keyboard.get_name(), "Keyboard");
    EXPECT_EQ(keyboard.get_button_name(0), "None");
    EXPECT_EQ(keyboard.get_button_name(KEY_ENTER), "Return");
    EXPECT_EQ(keyboard.get_button_name(KEY_A), "a");
    EXPECT_EQ(keyboard.get_button_name(1), "Button 1");
    EXPECT_THROW(keyboard.get_button_name(256), std::invalid_argument);
}

// Needs xdotool, a separate client whose keys pass through the X server to the focused window. The
// 11 entries are three for a, five for shift+b, as Shift itself types nothing, and three for
// Escape.
TEST_F(KeyboardTest, TypedKeys)
{
    ASSERT_EQ(std::system("xdotool key --delay 20 a shift+b Escape"), 0);
    wait_for(11);
    EXPECT_EQ(log, (Log{"+65", "'97", "-65", "+192", "+66", "'66", "-192", "-66", "+27", "'27",
                        "-27"}));
}

TEST_F(KeyboardTest, HeldKeyRepeatsUnlessFiltered)
{
    const auto hold = [this] {
        log.clear();
        ASSERT_EQ(std::system("xdotool keydown a sleep 1.2 keyup a"), 0);
        // Fetches the events already sent before the tick, since each repeat also ends in -65 and
        // could otherwise end the wait below too early.
        XSync(connection(), False);
        display.tick();
        wait_until([&] { return !log.empty() && log.back() == "-65"; });
    };
    hold();
    // Six entries are two full rounds of press, character and release, the least that shows a
    // repeat.
    ASSERT_GE(log.size(), 6u) << "no key repeat";
    EXPECT_EQ(log[0], "+65");
    EXPECT_EQ(log[2], "-65");
    EXPECT_EQ(log[3], "+65");
    EXPECT_EQ(log.back(), "-65");

    window.set_keyboard_autorepeat(false);
    hold();
    EXPECT_EQ(log, (Log{"+65", "'97", "-65"}));
}

} // namespace
} // namespace Qor::Input
