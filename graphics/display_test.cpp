// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/display.h"

#include "core/errorreporter.h"
#include "graphics/displayprivate.h"
#include "graphics/eventprivate.h"
#include "graphics/unsupported_video_mode.h"
#include "graphics/window.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace Qor::Graphics {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

// Sends what is written to the standard error stream to a file while it lives.
class StderrCapture {
public:
    // Works on descriptor 2 itself, so it catches output no matter which stream object wrote it.
    // The duplicate keeps the real target for restore.
    StderrCapture()
        : file_(std::tmpfile()), saved_(dup(2))
    {
        dup2(fileno(file_), 2);
    }

    ~StderrCapture()
    {
        // Descriptor 2 must point back before the file is closed, or later output would still go
        // to the temporary file.
        restore();
        std::fclose(file_);
    }

    // Ends the capture and returns all that was written; anything printed afterwards goes to the
    // real stream again.
    std::string text()
    {
        restore();
        std::string text;
        // The duplicated descriptor shares its offset with file_, which therefore stands behind
        // the captured text.
        std::rewind(file_);
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    // Called by both text and the destructor. The value -1 marks the work as done, so the second
    // call does nothing.
    void restore()
    {
        if (saved_ < 0)
            return;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    std::FILE *file_;
    int saved_;
};

// An X connection of its own, as another client would have.
struct OtherClient {
    struct Closer {
        void operator()(::Display *connection) const { XCloseDisplay(connection); }
    };
    // Opened with plain Xlib, so no Display knows this connection, yet its errors reach the same
    // process-wide handler.
    std::unique_ptr<::Display, Closer> connection{XOpenDisplay(nullptr)};

    // A request for a window that does not exist.
    void fail(::Window bad_id) { XDestroyWindow(connection.get(), bad_id); }
};

// A display number with no server behind it makes XOpenDisplay return null, which the constructor
// turns into the exception.
TEST(Display, OpenFails)
{
    try {
        Display display(":9999");
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "XOpenDisplay");
    }
}

TEST(Display, XvfbScreen)
{
    Display display;
    ::Display *connection = display.get_private().get();
    // These sizes come from the connection setup, not from RandR, and so check the discovered mode
    // independently.
    const unsigned width = unsigned(DisplayWidth(connection, DefaultScreen(connection)));
    const unsigned height = unsigned(DisplayHeight(connection, DefaultScreen(connection)));

    ASSERT_EQ(display.get_monitors().size(), 1u);
    const Monitor &monitor = display.get_monitors().front();
    EXPECT_EQ(monitor.name, "screen");
    EXPECT_EQ(display.get_primary_monitor(), &monitor);
    ASSERT_EQ(display.get_modes().size(), 1u);
    const VideoMode &mode = display.get_modes().front();
    EXPECT_EQ(mode.width, width);
    EXPECT_EQ(mode.height, height);
    EXPECT_EQ(mode.rate, 0.0f); // Xvfb gives a dot clock of 0
    EXPECT_EQ(mode.monitor, &monitor);
    // Compares addresses: the desktop mode must be the listed object itself, not an equal copy.
    EXPECT_EQ(&display.get_desktop_mode(), &mode);
    EXPECT_EQ(monitor.desktop_settings.mode, &mode);
    EXPECT_EQ(monitor.desktop_settings.rotation, ROTATE_NORMAL);
    EXPECT_EQ(display.find_mode(width, height), &mode);
    // One pixel more in width must already fail, so sizes are not matched to the nearest.
    EXPECT_EQ(display.find_mode(width + 1, height), nullptr);
}

TEST(Display, SetAndRestoreMode)
{
    Display display;
    const VideoMode &desktop = display.get_desktop_mode();
    const Monitor &monitor = *desktop.monitor;

    VideoMode wanted(desktop.width, desktop.height);
    // Set explicitly, so that apply_mode uses this value instead of falling back to the desktop
    // rotation.
    wanted.rotation = ROTATE_NORMAL;
    // With a single monitor, exclusive finds nothing to switch off and just places the screen at
    // 0,0.
    display.set_mode(wanted, true);
    // Waits until the server has processed the requests, so an error they caused would already be
    // pending for check_error.
    XSync(display.get_private().get(), False);
    EXPECT_NO_THROW(display.check_error());
    EXPECT_EQ(monitor.current_settings.mode, &desktop);
    EXPECT_EQ(monitor.current_settings.rotation, ROTATE_NORMAL);

    display.restore_mode();
    XSync(display.get_private().get(), False);
    EXPECT_NO_THROW(display.check_error());
    EXPECT_EQ(monitor.current_settings.mode, &desktop);
}

TEST(Display, UnsupportedMode)
{
    Display display;
    try {
        // The lookup fails before any request is made, and the exception's text is the size that
        // was asked for.
        display.set_mode(VideoMode(123, 45), false);
        FAIL();
    } catch (const unsupported_video_mode &e) {
        EXPECT_STREQ(e.what(), "123x45");
    }
}

TEST(Display, XErrorIsThrownByTheNextTick)
{
    Display display;
    OtherClient other;
    StderrCapture capture;
    other.fail(0x00ABCDEF);
    // The handler runs inside this call, when the server's answer is read. From then on the error
    // is pending.
    XSync(other.connection.get(), False);
    try {
        // The failing request went over the other connection, but the pending error is shared, so
        // this display throws it.
        display.tick();
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_THAT(e.what(),
                    MatchesRegex("Request X_DestroyWindow failed with BadWindow.* \\[00ABCDEF\\]"));
        // The handler prints the same message that is thrown later, followed by a newline.
        EXPECT_EQ(capture.text(), std::string(e.what()) + "\n");
    }
    // The first tick cleared the error, so it must not come back.
    EXPECT_NO_THROW(display.tick());
}

TEST(Display, LaterErrorsAreDiscarded)
{
    Display display;
    OtherClient other;
    StderrCapture capture;
    other.fail(0x00000123);
    other.fail(0x00000456);
    // One sync delivers both errors with no check_error between them, so the second finds the
    // first still pending.
    XSync(other.connection.get(), False);
    // Read before the expectations, so that messages from failing ones reach the real error
    // stream.
    const std::string printed = capture.text();
    EXPECT_THAT(printed, MatchesRegex("Request .*\\[00000123\\]\n"
                                      "Discarding error: Request .*\\[00000456\\]\n"));
    try {
        display.tick();
        FAIL();
    } catch (const std::runtime_error &e) {
        // The first error survives; the second was only printed.
        EXPECT_THAT(e.what(), HasSubstr("[00000123]"));
    }
    EXPECT_NO_THROW(display.tick());
}

// Creating displays changes the innermost reporter. Destroying the older display first must leave
// the newer one's reporter innermost, and destroying both must bring back the one from before.
TEST(Display, ReportersUnlinkInAnyOrder)
{
    Debug::ErrorReporter *outer = Debug::ErrorReporter::get_innermost();
    auto first = std::make_unique<Display>();
    auto second = std::make_unique<Display>();
    Debug::ErrorReporter *inner = Debug::ErrorReporter::get_innermost();
    EXPECT_NE(inner, outer);
    EXPECT_FALSE(inner->report_uncaught_exception(std::runtime_error("x")));
    first.reset();
    EXPECT_EQ(Debug::ErrorReporter::get_innermost(), inner);
    second.reset();
    EXPECT_EQ(Debug::ErrorReporter::get_innermost(), outer);
}

// A display with two mapped windows, counting its focus signals.
class DisplayEvents : public testing::Test {
protected:
    void SetUp() override
    {
        display.signal_got_focus.connect([this] { ++got_focus; });
        display.signal_lost_focus.connect([this] { ++lost_focus; });
        for (Window *window : {&a, &b}) {
            window->show();
            window->signal_input_event.connect(
                [this](const Event &event) { input_types.push_back(event.x.type); });
        }
        // Handles the events caused by showing the windows. The counters are then zeroed, so the
        // tests count only their own focus changes.
        sync_and_tick();
        got_focus = lost_focus = 0;
    }

    ::Display *connection() { return display.get_private().get(); }

    // The sync makes the server carry out earlier requests and brings their events into the queue,
    // so the tick is sure to see them.
    void sync_and_tick()
    {
        XSync(connection(), False);
        display.tick();
    }

    void focus(::Window xid)
    {
        XSetInputFocus(connection(), xid, RevertToNone, CurrentTime);
        sync_and_tick();
    }

    // Sends the event through the server, so it arrives in the queue like a real one. The mask
    // must suit the type, since only clients that selected it receive the event.
    void send_key(const Window &window, int type, unsigned keycode, Time time)
    {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = connection();
        event.xkey.window = window.get_xid();
        event.xkey.root = display.get_private().root;
        event.xkey.keycode = keycode;
        event.xkey.time = time;
        event.xkey.same_screen = True;
        XSendEvent(connection(), window.get_xid(), False,
                   type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    // Must be declared before the windows: they are built from it and have to be destroyed while
    // it still exists.
    Display display;
    Window a{display, WindowOptions()};
    Window b{display, WindowOptions()};
    int got_focus = 0;
    int lost_focus = 0;
    std::vector<int> input_types;
};

TEST_F(DisplayEvents, FocusTransitions)
{
    focus(a.get_xid());
    EXPECT_EQ(got_focus, 1);
    EXPECT_EQ(lost_focus, 0);

    focus(b.get_xid()); // from one window to another: no display signal
    EXPECT_EQ(got_focus, 1);
    EXPECT_EQ(lost_focus, 0);

    sync_and_tick(); // nothing queued
    EXPECT_EQ(got_focus, 1);
    EXPECT_EQ(lost_focus, 0);

    // PointerRoot hands the focus to whatever is under the pointer and takes it from b, so none of
    // the windows is left as the focused one.
    focus(PointerRoot);
    EXPECT_EQ(got_focus, 1);
    EXPECT_EQ(lost_focus, 1);
}

TEST_F(DisplayEvents, FocusOfARemovedWindowIsForgotten)
{
    {
        Window c(display, WindowOptions());
        c.show();
        sync_and_tick();
        focus(c.get_xid());
        EXPECT_EQ(got_focus, 1);
    }
    // The window is gone, but events about it may still be on their way; they must find no entry
    // in the registry.
    XSync(connection(), False);
    display.tick();
    focus(a.get_xid());
    // A stale pointer to c would make this look like a move between windows, and the count would
    // stay at 1.
    EXPECT_EQ(got_focus, 2);
}

TEST_F(DisplayEvents, EventsForUnknownWindowsAreDropped)
{
    // Created on the display's own connection but without a Window, so its events arrive in the
    // queue while its id is not registered.
    const ::Window stranger =
        XCreateSimpleWindow(connection(), display.get_private().root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(connection(), stranger, StructureNotifyMask | KeyPressMask);
    XMapWindow(connection(), stranger);
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.window = stranger;
    XSendEvent(connection(), stranger, False, KeyPressMask, &key);
    sync_and_tick();
    // Shows that the events were taken from the queue, not left there for a later tick.
    EXPECT_EQ(XPending(connection()), 0);
    EXPECT_TRUE(input_types.empty());
    XDestroyWindow(connection(), stranger);
    sync_and_tick();
}

TEST_F(DisplayEvents, RepeatPairsAreDroppedWhenAutorepeatIsOff)
{
    // Holds one true pair, the release and press of key 38 at 1100. The release of 38 and press of
    // 39 at 1200 share the time but not the key.
    const auto repeat = [this] {
        send_key(a, KeyPress, 38, 1000);
        send_key(a, KeyRelease, 38, 1100);
        send_key(a, KeyPress, 38, 1100); // the repeat pair
        send_key(a, KeyRelease, 38, 1200);
        send_key(a, KeyPress, 39, 1200); // another key: no pair
        sync_and_tick();
    };
    repeat();
    // With autorepeat on, which is how the window starts, all five events are delivered.
    EXPECT_EQ(input_types,
              (std::vector<int>{KeyPress, KeyRelease, KeyPress, KeyRelease, KeyPress}));

    input_types.clear();
    a.set_keyboard_autorepeat(false);
    repeat();
    // The pair at 1100 is gone, which leaves the press at 1000, the release at 1200 and the press
    // of key 39.
    EXPECT_EQ(input_types, (std::vector<int>{KeyPress, KeyRelease, KeyPress}));
}

} // namespace
} // namespace Qor::Graphics
