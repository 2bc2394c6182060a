/*
 * Drives one X11 window: creates and maps it, applies new options, moves it in and out of
 * fullscreen and turns X events into signals. options_ holds the state last requested or reported;
 * reconfigure marks a requested size or position as pending, and configure_notify clears the mark
 * when the server confirms it. A fullscreen window switches the Display's mode when shown and has
 * it restored when it is hidden, or destroyed while visible. The Display knows the window from the
 * end of create until the start of the destructor.
 */
#include "graphics/window.h"

#include "app/application.h"
#include "graphics/display.h"
#include "graphics/displayprivate.h"
#include "graphics/eventprivate.h"
#include "graphics/monitor.h"
#include "io/console.h"
#include "io/print.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace Qor::Graphics {

// Members are destroyed in reverse order, so the window goes before the cursor it may be using.
// blank_cursor stays empty until the cursor is first hidden.
struct Window::Private {
    Atom wm_delete_window = None;
    XResource<Cursor, XFreeCursor> blank_cursor;
    bool reparented = false;
    int frame_x = 0; // offset of the window inside the window manager's frame
    int frame_y = 0;
    XResource<::Window, XDestroyWindow> xid;
};

namespace {

// StructureNotifyMask brings the map, unmap, reparent and configure events; without it
// configure_notify would not run and wait_for_unmap would sit out its full second.
constexpr long event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            EnterWindowMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask;

WindowOptions sized_options(unsigned width, unsigned height, bool fullscreen)
{
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.fullscreen = fullscreen;
    return options;
}

} // namespace

Window::Window(Display &display, unsigned width, unsigned height, bool fullscreen)
    : Window(display, sized_options(width, height, fullscreen))
{}

Window::Window(Display &display, const WindowOptions &options)
    : display_(display), options_(options), priv_(std::make_unique<Private>())
{
    // create reads the monitor's position for a non-exclusive fullscreen window, so a monitor has
    // to be chosen before it runs.
    if (options_.fullscreen && !options_.fullscreen_monitor)
        options_.fullscreen_monitor = display_.get_desktop_mode().monitor;
    create();
}

Window::~Window()
{
    display_.remove_window(*this);
    priv_.reset();
    // A hidden window has already given its mode back, so the restore is needed only for one that
    // is still shown.
    if (!(options_.fullscreen && visible_))
        return;
    // An exception leaving a destructor would terminate the program, so a failed restore is just
    // printed.
    try {
        display_.restore_mode();
    } catch (const std::exception &e) {
        IO::print(IO::cerr, "%s\n", e.what());
    }
}

void Window::create()
{
    ::Display *connection = display_.get_private().get();
    priv_->wm_delete_window = XInternAtom(connection, "WM_DELETE_WINDOW", False);

    XSetWindowAttributes attributes{};
    // The window manager leaves an override-redirect window alone: no frame, no placement of its
    // own.
    attributes.override_redirect = options_.fullscreen;
    attributes.event_mask = event_mask;
    int x = 0;
    int y = 0;
    // A non-exclusive fullscreen window covers its monitor where that lies on the desktop, say at
    // 1920,0 to the right of a screen 1920 pixels wide. An exclusive one starts at 0,0.
    if (options_.fullscreen && !options_.fullscreen_exclusive) {
        x = options_.fullscreen_monitor->current_settings.x;
        y = options_.fullscreen_monitor->current_settings.y;
    }
    // From here xid owns the window, so a throw further down destroys it along with priv_.
    priv_->xid.reset(connection,
                     XCreateWindow(connection, display_.get_private().root, x, y, options_.width,
                                   options_.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWEventMask, &attributes));
    // Asks the window manager to send a message when the user closes the window, instead of
    // cutting the connection; event turns it into signal_close.
    XSetWMProtocols(connection, get_xid(), &priv_->wm_delete_window, 1);
    if (!options_.resizable)
        set_size_hints();
    display_.check_error();
    if (!Application::get_name().empty())
        set_title(Application::get_name());
    // Last: a constructor that throws leaves nothing registered.
    display_.add_window(*this);
}

unsigned long Window::get_xid() const
{
    return priv_->xid.get();
}

void Window::set_size_hints()
{
    // Equal minimum and maximum pin the size. For a resizable window the flags stay 0, which lifts
    // limits set by an earlier call.
    XSizeHints hints{};
    if (!options_.resizable) {
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = int(options_.width);
        hints.min_height = hints.max_height = int(options_.height);
    }
    XSetWMNormalHints(display_.get_private().get(), get_xid(), &hints);
}

void Window::set_title(const std::string &title)
{
    // The property needs a writable pointer, hence the copy.
    std::string bytes = title;
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char *>(bytes.data());
    property.encoding = XA_STRING;
    property.format = 8;
    property.nitems = bytes.size();
    XSetWMName(display_.get_private().get(), get_xid(), &property);
    display_.check_error();
}

void Window::show()
{
    ::Display *connection = display_.get_private().get();
    XMapRaised(connection, get_xid());
    // Asked for after mapping, because a window manager may pick its own place for a window it
    // maps.
    if (options_.user_position && !options_.fullscreen)
        XMoveWindow(connection, get_xid(), options_.x, options_.y);
    if (options_.fullscreen) {
        // A refused switch changes no mode: a hidden window stays hidden, with no mode to
        // restore later.
        try {
            switch_fullscreen_mode();
        } catch (...) {
            if (!visible_)
                XUnmapWindow(connection, get_xid());
            throw;
        }
    }
    visible_ = true;
    // The centre in window coordinates, 960,540 for 1920 by 1080. A pointer coming from outside
    // causes an EnterNotify, which event answers by taking the focus.
    if (options_.fullscreen)
        warp_pointer(int(options_.width / 2), int(options_.height / 2));
}

void Window::hide()
{
    unmap();
    if (options_.fullscreen)
        display_.restore_mode();
}

// Leaves the video mode alone: hide and reconfigure decide about that themselves.
void Window::unmap()
{
    XUnmapWindow(display_.get_private().get(), get_xid());
    visible_ = false;
}

void Window::switch_fullscreen_mode()
{
    if (!options_.fullscreen_monitor)
        options_.fullscreen_monitor = display_.get_desktop_mode().monitor;
    const Monitor &monitor = *options_.fullscreen_monitor;
    // The rate stays 0, which asks for that of the monitor's current mode.
    VideoMode mode(options_.width, options_.height);
    mode.monitor = &monitor;
    mode.rotation = monitor.desktop_settings.rotation;
    // Modes are listed unrotated: a 1080 by 1920 window on a monitor turned sideways needs the
    // 1920 by 1080 mode.
    if (mode.rotation == ROTATE_RIGHT || mode.rotation == ROTATE_LEFT)
        std::swap(mode.width, mode.height);
    display_.set_mode(mode, options_.fullscreen_exclusive);
}

void Window::reconfigure(const WindowOptions &options)
{
    // The comparisons must come before options_ is overwritten. A pending mark from an earlier
    // call is kept until its event arrives.
    const bool fullscreen_changed = options.fullscreen != options_.fullscreen;
    if (options.width != options_.width || options.height != options_.height)
        resize_pending_ = true;
    if (options.x != options_.x || options.y != options_.y)
        move_pending_ = true;
    options_ = options;

    // One mode change per call: a visible window going fullscreen switches when it is shown
    // again below (placed on its monitor first), one leaving fullscreen restores here.
    const bool was_visible = visible_;
    if (visible_ && options_.fullscreen) {
        // A window that stays fullscreen switches at once; one just entering it merely gets a
        // monitor, whose position the placement below needs.
        if (!fullscreen_changed)
            switch_fullscreen_mode();
        else if (!options_.fullscreen_monitor)
            options_.fullscreen_monitor = display_.get_desktop_mode().monitor;
    } else if (visible_ && fullscreen_changed) {
        display_.restore_mode();
    }

    ::Display *connection = display_.get_private().get();
    if (fullscreen_changed) {
        if (visible_) {
            // Must be read before the unmap. An iconified window, for instance, is unmapped
            // already, so no UnmapNotify would come and the wait would run to its end.
            const bool viewable = is_viewable();
            unmap();
            if (viewable)
                wait_for_unmap();
        }
        // The window manager reads override-redirect when the window is mapped.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = options_.fullscreen;
        XChangeWindowAttributes(connection, get_xid(), CWOverrideRedirect, &attributes);
    }
    // Precedes the resize, since a window manager may hold the window to its old limits: fixed at
    // 800 by 600, it could be refused 1024 by 768.
    set_size_hints();
    if (options_.fullscreen) {
        int x = 0;
        int y = 0;
        // A hidden window may still have no monitor here, because the choice above is made for
        // visible ones.
        if (!options_.fullscreen_exclusive && options_.fullscreen_monitor) {
            x = options_.fullscreen_monitor->current_settings.x;
            y = options_.fullscreen_monitor->current_settings.y;
        }
        XMoveResizeWindow(connection, get_xid(), x, y, options_.width, options_.height);
    } else if (options_.user_position) {
        XMoveResizeWindow(connection, get_xid(), options_.x, options_.y, options_.width,
                          options_.height);
    } else {
        XResizeWindow(connection, get_xid(), options_.width, options_.height);
    }
    // unmap has cleared visible_, so the value saved earlier decides.
    if (was_visible && fullscreen_changed)
        show();
}

bool Window::is_viewable() const
{
    XWindowAttributes attributes;
    // Viewable means that the window and its ancestors are mapped. If the query fails, attributes
    // is not read and the answer is false.
    return XGetWindowAttributes(display_.get_private().get(), get_xid(), &attributes) &&
           attributes.map_state == IsViewable;
}

// Waits, at most a second, until the UnmapNotify of this window is queued; it stays queued.
void Window::wait_for_unmap()
{
    struct Search {
        ::Window xid;
        bool found;
    } search{get_xid(), false};
    // Xlib takes a plain function pointer, so the lambda captures nothing and reaches the search
    // through arg.
    const auto match = [](::Display *, XEvent *event, XPointer arg) -> Bool {
        auto *search = reinterpret_cast<Search *>(arg);
        if (event->type == UnmapNotify && event->xunmap.window == search->xid)
            search->found = true;
        return False; // leave every event in the queue
    };

    ::Display *connection = display_.get_private().get();
    // 100 tries of 10 ms make up the second. XSync sends what is buffered and brings in the events
    // that the server has issued so far.
    for (int tries = 0; tries < 100; ++tries) {
        XSync(connection, False);
        XEvent ignored;
        XCheckIfEvent(connection, &ignored, match, reinterpret_cast<XPointer>(&search));
        if (search.found)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Window::show_cursor(bool show)
{
    ::Display *connection = display_.get_private().get();
    if (show) {
        // With no cursor of its own the window shows its parent's.
        XUndefineCursor(connection, get_xid());
        return;
    }
    if (!priv_->blank_cursor) {
        // A new pixmap has undefined contents, so its one pixel is cleared by drawing with
        // GXclear. Used as the mask, that 0 bit makes the cursor invisible.
        const Pixmap pixmap = XCreatePixmap(connection, get_xid(), 1, 1, 1);
        XGCValues values{};
        values.function = GXclear;
        const GC gc = XCreateGC(connection, pixmap, GCFunction, &values);
        XDrawPoint(connection, pixmap, gc, 0, 0);
        XFreeGC(connection, gc);
        XColor black{};
        const int screen = DefaultScreen(connection);
        black.pixel = BlackPixel(connection, screen);
        // Fills in the RGB values, which the cursor is made from, for the given pixel.
        XQueryColor(connection, DefaultColormap(connection, screen), &black);
        priv_->blank_cursor.reset(
            connection, XCreatePixmapCursor(connection, pixmap, pixmap, &black, &black, 0, 0));
        // The server keeps what the cursor needs, so the pixmap can go at once.
        XFreePixmap(connection, pixmap);
    }
    XDefineCursor(connection, get_xid(), priv_->blank_cursor.get());
}

void Window::warp_pointer(int x, int y)
{
    // Without a source window the pointer moves from wherever it is; x and y count from this
    // window's corner.
    XWarpPointer(display_.get_private().get(), None, get_xid(), 0, 0, 0, 0, x, y);
}

// True means that the type is handled here, even if no signal results, as for a client message
// other than the close request.
bool Window::event(const Event &event)
{
    ::Display *connection = display_.get_private().get();
    const XEvent &x = event.x;
    switch (x.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        signal_input_event(event);
        return true;
    case FocusIn:
        signal_got_focus();
        return true;
    case FocusOut:
        signal_lost_focus();
        return true;
    case Expose:
        signal_expose(x.xexpose.x, x.xexpose.y, unsigned(x.xexpose.width),
                      unsigned(x.xexpose.height));
        return true;
    case EnterNotify:
        // The window may have been unmapped since the pointer entered it, and focusing a
        // window that is not viewable is an X error.
        if (options_.fullscreen && is_viewable())
            XSetInputFocus(connection, get_xid(), RevertToParent, CurrentTime);
        return true;
    case MapNotify:
        // A grab fails on a window that is not viewable, so it waits for the map event. Passing
        // the window as the confining one keeps the pointer inside it.
        if (options_.fullscreen && options_.fullscreen_exclusive)
            XGrabPointer(connection, get_xid(), True, 0, GrabModeAsync, GrabModeAsync, get_xid(),
                         None, CurrentTime);
        return true;
    case ReparentNotify:
        // A parent other than the root is taken as the window manager's frame. Back under the root
        // there is no offset to subtract.
        priv_->reparented = x.xreparent.parent != display_.get_private().root;
        if (!priv_->reparented)
            priv_->frame_x = priv_->frame_y = 0;
        return true;
    case ConfigureNotify:
        configure_notify(event);
        return true;
    case ClientMessage:
        if (static_cast<Atom>(x.xclient.data.l[0]) == priv_->wm_delete_window)
            signal_close();
        return true;
    default:
        return false;
    }
}

// A requested size or position is reported once it arrives; a change nobody requested is
// reported at once; old values arriving while a request is pending are ignored.
void Window::configure_notify(const Event &event)
{
    const XConfigureEvent &configure = event.x.xconfigure;
    const unsigned width = unsigned(configure.width);
    const unsigned height = unsigned(configure.height);
    const bool same_size = width == options_.width && height == options_.height;
    // Equal flags mean news: pending and matching is the answer to a request, neither is a change
    // from outside. After asking for 1024 by 768, a late 800 by 600 is pending but differs, so it
    // is dropped.
    if (resize_pending_ == same_size) {
        options_.width = width;
        options_.height = height;
        resize_pending_ = false;
        signal_resize(width, height);
    }

    int x = configure.x;
    int y = configure.y;
    if (priv_->reparented) {
        // A real event counts from the frame, a sent one from the root. With the frame at 100,50
        // and an offset of 4,24, translation gives 104,74, and subtracting the offset leaves the
        // frame's corner, 100,50.
        if (!configure.send_event) {
            priv_->frame_x = configure.x;
            priv_->frame_y = configure.y;
            ::Window child;
            XTranslateCoordinates(display_.get_private().get(), get_xid(),
                                  display_.get_private().root, 0, 0, &x, &y, &child);
        }
        x -= priv_->frame_x;
        y -= priv_->frame_y;
    }
    const bool same_position = x == options_.x && y == options_.y;
    // The same rule as for the size: with nothing pending, an unchanged position stays silent.
    if (move_pending_ == same_position) {
        options_.x = x;
        options_.y = y;
        move_pending_ = false;
        signal_move(x, y);
    }
}

} // namespace Qor::Graphics
