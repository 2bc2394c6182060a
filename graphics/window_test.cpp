// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/window.h"

#include "app/application.h"
#include "graphics/display.h"
#include "graphics/displayprivate.h"
#include "graphics/eventprivate.h"
#include "graphics/unsupported_video_mode.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

// Every mode switch of the process, counted on its way to the X library.
namespace {
int crtc_configs = 0;
} // namespace

// C linkage and the library's exact signature give this definition the library function's symbol,
// so calls from the window layer land here first. This relies on libXrandr being linked
// dynamically.
extern "C" Status XRRSetCrtcConfig(::Display *connection, XRRScreenResources *resources,
                                   RRCrtc crtc, Time timestamp, int x, int y, RRMode mode,
                                   Rotation rotation, RROutput *outputs, int noutputs)
{
    using Function = decltype(&XRRSetCrtcConfig);
    // RTLD_NEXT searches the libraries after this one. A plain lookup could find this function
    // again and recurse without end. The static keeps the result, so the lookup happens once.
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "XRRSetCrtcConfig"));
    ++crtc_configs;
    return next(connection, resources, crtc, timestamp, x, y, mode, rotation, outputs, noutputs);
}

namespace Qor::Graphics {
namespace {

using testing::HasSubstr;

// The mode switches made since the last call.
int take_crtc_configs()
{
    // Reading also resets the count. Tests call it once to discard earlier switches and again
    // after the step under test.
    return std::exchange(crtc_configs, 0);
}

// Runs a shell command and returns its standard output. If the pipe cannot be opened the result is
// empty, so a problem shows up as a mismatch in the calling test.
std::string command_output(const std::string &command)
{
    std::string text;
    if (std::FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Gives each test its own connection and a windowed 640x480 window that is not shown yet. Slots
// record the resizes, moves and close requests the window reports.
class WindowTest : public testing::Test {
protected:
    WindowTest()
    {
        window.signal_resize.connect(
            [this](unsigned w, unsigned h) { resizes.emplace_back(int(w), int(h)); });
        window.signal_move.connect([this](int x, int y) { moves.emplace_back(x, y); });
        window.signal_close.connect([this] { ++closes; });
    }

    ::Display *connection() { return display.get_private().get(); }

    void sync_and_tick()
    {
        // The round trip makes the server process everything sent so far, so the resulting events
        // are queued before tick() looks for them. False keeps those events; True would discard
        // them.
        XSync(connection(), False);
        display.tick();
    }

    std::string xprop(const std::string &properties)
    {
        // xprop is a separate client, so it sees a property only after the request that sets it
        // has left this connection's buffer.
        XSync(connection(), False);
        return command_output("xprop -id " + std::to_string(window.get_xid()) + " " + properties);
    }

    // Asks the server rather than the Window, so a test can compare the real state with the one
    // the Window reports.
    XWindowAttributes attributes()
    {
        XSync(connection(), False);
        XWindowAttributes result;
        XGetWindowAttributes(connection(), window.get_xid(), &result);
        return result;
    }

    // Hands the window a ConfigureNotify directly, bypassing the server and the Display. A test
    // can thus choose the exact order of stale and current sizes, which a window manager would
    // make unpredictable.
    void configure(int x, int y, unsigned width, unsigned height)
    {
        Event event{};
        event.x.xconfigure.type = ConfigureNotify;
        event.x.xconfigure.window = window.get_xid();
        event.x.xconfigure.x = x;
        event.x.xconfigure.y = y;
        event.x.xconfigure.width = int(width);
        event.x.xconfigure.height = int(height);
        EXPECT_TRUE(window.event(event));
    }

    // Takes the full path: the message goes to the server, comes back to the client that created
    // the window, as an empty event mask requests, and reaches the window through the Display.
    void client_message(Atom atom)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window.get_xid();
        event.xclient.message_type = XInternAtom(connection(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(atom);
        XSendEvent(connection(), window.get_xid(), False, NoEventMask, &event);
        sync_and_tick();
    }

    using Pairs = std::vector<std::pair<int, int>>;

    // The display must stay declared before the window: members are destroyed in reverse order,
    // and a Window has to go before its Display.
    Display display;
    Window window{display, WindowOptions()};
    Pairs resizes;
    Pairs moves;
    int closes = 0;
};

TEST_F(WindowTest, DefaultsAndHints)
{
    EXPECT_EQ(window.get_width(), 640u);
    EXPECT_EQ(window.get_height(), 480u);
    const XWindowAttributes attrs = attributes();
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 480);
    EXPECT_FALSE(attrs.override_redirect);
    const std::string hints = xprop("WM_NORMAL_HINTS WM_PROTOCOLS");
    EXPECT_THAT(hints, HasSubstr("program specified minimum size: 640 by 480"));
    EXPECT_THAT(hints, HasSubstr("program specified maximum size: 640 by 480"));
    EXPECT_THAT(hints, HasSubstr("WM_DELETE_WINDOW"));

    // A fixed-size window has equal minimum and maximum hints. Making it resizable must remove the
    // old hints from the window, not just stop setting new ones.
    WindowOptions resizable;
    resizable.resizable = true;
    resizable.width = 300;
    window.reconfigure(resizable);
    EXPECT_THAT(xprop("WM_NORMAL_HINTS"), testing::Not(HasSubstr("minimum size")));
}

TEST_F(WindowTest, Title)
{
    window.set_title("Qor test");
    EXPECT_EQ(xprop("WM_NAME"), "WM_NAME(STRING) = \"Qor test\"\n");

    // The bytes go as they are.
    const std::string bytes("\xC3\xA4\0b", 4);
    // The explicit length of 4 keeps the zero byte and the letter after it; as a C string the
    // title would end after two bytes. nitems below carries the length back.
    window.set_title(bytes);
    XTextProperty property;
    ASSERT_TRUE(XGetWMName(connection(), window.get_xid(), &property));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(property.value), property.nitems), bytes);
    EXPECT_EQ(property.encoding, XA_STRING);
    XFree(property.value);

    // While an Application exists, a new window starts with its name as the title.
    Application application("titled");
    Window titled(display, 320, 200, false);
    XSync(connection(), False);
    EXPECT_EQ(command_output("xprop -id " + std::to_string(titled.get_xid()) + " WM_NAME"),
              "WM_NAME(STRING) = \"titled\"\n");
}

TEST_F(WindowTest, RequestedSizeIsReportedOnceWhenItArrives)
{
    WindowOptions options = window.get_options();
    options.width = 800;
    options.height = 600;
    // The new size counts at once for get_width(), but the resize signal waits until the server
    // confirms it. Until then a notification with another size, here 640x480, is ignored.
    window.reconfigure(options);
    configure(0, 0, 640, 480); // stale
    EXPECT_TRUE(resizes.empty());
    EXPECT_EQ(window.get_width(), 800u);
    // The first match ends the wait and is reported. The second brings no change and stays silent.
    configure(0, 0, 800, 600);
    configure(0, 0, 800, 600);
    EXPECT_EQ(resizes, (Pairs{{800, 600}}));

    configure(0, 0, 1024, 768); // changed from outside
    EXPECT_EQ(resizes, (Pairs{{800, 600}, {1024, 768}}));
    EXPECT_EQ(window.get_width(), 1024u);
    EXPECT_EQ(window.get_height(), 768u);
    EXPECT_TRUE(moves.empty());
}

TEST_F(WindowTest, MoveOnly)
{
    configure(50, 60, 640, 480);
    EXPECT_EQ(moves, (Pairs{{50, 60}}));
    EXPECT_TRUE(resizes.empty());
    EXPECT_EQ(window.get_options().x, 50);

    WindowOptions options = window.get_options();
    options.x = 10;
    options.user_position = true;
    window.reconfigure(options);
    // The request changes only x, so the awaited position is (10, 60). Accepting (50, 60) here
    // would put the old position back into the options.
    configure(50, 60, 640, 480); // the old position while the move is pending
    configure(10, 60, 640, 480);
    EXPECT_EQ(moves, (Pairs{{50, 60}, {10, 60}}));
}

TEST_F(WindowTest, CloseRequest)
{
    // Other protocols, and a message with no atom, arrive with the same message type and must not
    // count as close requests.
    client_message(XInternAtom(connection(), "WM_TAKE_FOCUS", False));
    client_message(0);
    EXPECT_EQ(closes, 0);
    // True only looks the atom up and gives None if nobody has interned it, so this also relies on
    // the window layer having done so.
    client_message(XInternAtom(connection(), "WM_DELETE_WINDOW", True));
    EXPECT_EQ(closes, 1);
}

TEST(WindowConstruction, AnErrorLeavesNoWindowBehind)
{
    Display display;
    ::Display *connection = display.get_private().get();
    // Only this connection's windows: tests in other processes share the server.
    const auto top_level_count = [connection] {
        XSync(connection, False);
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
        unsigned own = 0;
        // The server gives each connection a range of ids: the mask covers the bits the client
        // chooses, the base the rest. With base 0x1200000 and mask 0x1fffff, id 0x1200003 reduces
        // to 0x1200000 and is counted.
        for (unsigned i = 0; i < count; ++i)
            own += (children[i] & ~connection->resource_mask) == connection->resource_base;
        XFree(children);
        return own;
    };
    const unsigned before = top_level_count();
    XDestroyWindow(connection, 0x00ABCDEF); // fails and is reported during the construction
    EXPECT_THROW(Window(display, WindowOptions()), std::runtime_error);
    EXPECT_EQ(top_level_count(), before);
    // The constructor's exception has already used up the error, and the cleanup must not have
    // caused another.
    EXPECT_NO_THROW(display.tick());
    Window window(display, WindowOptions());
    EXPECT_EQ(top_level_count(), before + 1);
}

TEST_F(WindowTest, ShowHideAndCursor)
{
    window.show();
    EXPECT_EQ(attributes().map_state, IsViewable);
    window.show_cursor(false);
    window.show_cursor(false);
    window.show_cursor(true);
    window.hide();
    EXPECT_EQ(attributes().map_state, IsUnmapped);
    // A last tick gives the Display a chance to report X errors caused by the cursor and mapping
    // requests above.
    sync_and_tick();
}

TEST_F(WindowTest, FullscreenAtTheDesktopSizeAndBack)
{
    const VideoMode &desktop = display.get_desktop_mode();
    WindowOptions windowed = window.get_options();
    window.show();
    sync_and_tick();

    WindowOptions fullscreen = windowed;
    fullscreen.fullscreen = true;
    fullscreen.width = desktop.width;
    fullscreen.height = desktop.height;
    // Discards earlier switches so that the next count covers reconfigure() alone.
    take_crtc_configs();
    window.reconfigure(fullscreen);
    EXPECT_EQ(take_crtc_configs(), 1);
    XWindowAttributes attrs = attributes();
    // With override_redirect set, the window manager neither places nor decorates the window.
    EXPECT_TRUE(attrs.override_redirect);
    EXPECT_EQ(attrs.map_state, IsViewable);
    EXPECT_EQ(attrs.width, int(desktop.width));
    EXPECT_EQ(attrs.x, 0);
    EXPECT_EQ(window.get_options().fullscreen_monitor, desktop.monitor);
    EXPECT_EQ(desktop.monitor->current_settings.mode, &desktop);

    ::Window root, child;
    int root_x, root_y, x, y;
    unsigned mask;
    XQueryPointer(connection(), window.get_xid(), &root, &child, &root_x, &root_y, &x, &y, &mask);
    // The pointer is expected in the middle of the window: for a 1920x1080 desktop, at (960, 540).
    EXPECT_EQ(x, int(desktop.width / 2));
    EXPECT_EQ(y, int(desktop.height / 2));
    sync_and_tick();

    window.reconfigure(windowed);
    EXPECT_EQ(take_crtc_configs(), 1);
    attrs = attributes();
    EXPECT_FALSE(attrs.override_redirect);
    EXPECT_EQ(attrs.map_state, IsViewable);
    EXPECT_EQ(attrs.width, 640);
    sync_and_tick();
    EXPECT_EQ(window.get_width(), 640u);
}

// An unmapped window sends no further UnmapNotify, so waiting for one here would hang. The mode is
// left alone too, since the window is not visible.
TEST_F(WindowTest, FullscreenOfAHiddenWindowWaitsForNothing)
{
    WindowOptions fullscreen = window.get_options();
    fullscreen.fullscreen = true;
    window.reconfigure(fullscreen);
    EXPECT_TRUE(attributes().override_redirect);
    EXPECT_EQ(attributes().map_state, IsUnmapped);
}

TEST_F(WindowTest, FullscreenOfAWindowUnmappedByAnotherClient)
{
    window.show();
    sync_and_tick();
    // The Window was told to show itself while the server now has it unmapped. reconfigure() must
    // go by the server's state, or it would wait for an unmap that never happens.
    XUnmapWindow(connection(), window.get_xid()); // as a window manager iconifying it
    sync_and_tick();
    WindowOptions fullscreen = window.get_options();
    fullscreen.fullscreen = true;
    fullscreen.width = display.get_desktop_mode().width;
    fullscreen.height = display.get_desktop_mode().height;
    window.reconfigure(fullscreen);
    EXPECT_TRUE(attributes().override_redirect);
    EXPECT_EQ(attributes().map_state, IsViewable);
}

TEST_F(WindowTest, UnsupportedFullscreenModeLeavesTheWindowHidden)
{
    {
        Window fullscreen(display, 123, 45, true);
        try {
            fullscreen.show();
            FAIL();
        } catch (const unsupported_video_mode &e) {
            EXPECT_STREQ(e.what(), "123x45");
        }
        // attributes() reads the fixture's window, so the local one is queried here.
        XWindowAttributes attrs{};
        XSync(connection(), False);
        XGetWindowAttributes(connection(), fullscreen.get_xid(), &attrs);
        EXPECT_EQ(attrs.map_state, IsUnmapped);
        // Cleared just before the scope ends, so the check below counts only what the destructor
        // does.
        take_crtc_configs();
    }
    EXPECT_EQ(take_crtc_configs(), 0); // no mode was set, none is restored

    window.show();
    sync_and_tick();
    WindowOptions fullscreen = window.get_options();
    fullscreen.fullscreen = true;
    fullscreen.width = 123;
    fullscreen.height = 45;
    // Here the window was already on screen. The refused mode must still leave it unmapped,
    // without a single switch.
    EXPECT_THROW(window.reconfigure(fullscreen), unsupported_video_mode);
    EXPECT_EQ(attributes().map_state, IsUnmapped);
    EXPECT_EQ(take_crtc_configs(), 0);
}

TEST_F(WindowTest, FullscreenWindowGoneBeforeThePointerEntersTakesNoFocus)
{
    // The second tick reports an X error of the requests that the first one made.
    const auto ticks = [this] {
        sync_and_tick();
        sync_and_tick();
    };
    const VideoMode &desktop = display.get_desktop_mode();
    Window hidden(display, desktop.width, desktop.height, true);
    hidden.show(); // the pointer is in the window, so it gets an EnterNotify
    // Hidden before any tick, so the EnterNotify is handled when the window is no longer viewable.
    // Giving it the focus then would be a BadMatch error.
    hidden.hide();
    EXPECT_NO_THROW(ticks());

    // Mapped under the pointer until its mode switch is refused. The pointer goes back where
    // it was: later tests' windows would open under it and take the focus.
    const ::Window root = display.get_private().root;
    ::Window ignored_window;
    int x, y, ignored;
    unsigned mask;
    XQueryPointer(connection(), root, &ignored_window, &ignored_window, &x, &y, &ignored,
                  &ignored, &mask);
    Window refused(display, 123, 45, true);
    // (10, 10) lies inside a 123x45 window at the origin, so mapping it puts it under the pointer.
    XWarpPointer(connection(), None, root, 0, 0, 0, 0, 10, 10);
    EXPECT_THROW(refused.show(), unsupported_video_mode);
    EXPECT_NO_THROW(ticks());
    XWarpPointer(connection(), None, root, 0, 0, 0, 0, x, y);
    XSync(connection(), False);
}

TEST_F(WindowTest, FullscreenResizeSwitchesOnceAndDestructionRestores)
{
    const VideoMode &desktop = display.get_desktop_mode();
    {
        Window fullscreen(display, desktop.width, desktop.height, true);
        take_crtc_configs();
        fullscreen.show();
        EXPECT_EQ(take_crtc_configs(), 1);
        WindowOptions options = fullscreen.get_options();
        options.width = desktop.width;
        fullscreen.reconfigure(options);
        // The size is unchanged, yet the mode is set again, exactly once and without restoring the
        // desktop in between. The restore is the single switch counted after the scope.
        EXPECT_EQ(take_crtc_configs(), 1);
    }
    EXPECT_EQ(take_crtc_configs(), 1);
}

} // namespace
} // namespace Qor::Graphics
