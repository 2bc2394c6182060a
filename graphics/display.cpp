/*
 * Connects to an X server, reads its monitors through RandR into a MonitorLayout, switches modes
 * and distributes X events to the registered windows. The constructor opens the connection,
 * installs the error handler and then fills the layout, which later mode lookups rely on. Mode
 * changes go through apply_mode, which sends the RandR request and records the new settings in the
 * layout. Protocol errors arrive in a callback that cannot throw through Xlib, so they are parked
 * in one shared variable until check_error throws them. Each tick checks for such an error, drains
 * the queue and then derives the focus signals.
 */
#include "graphics/display.h"

#include "graphics/displayprivate.h"
#include "graphics/errordialog.h"
#include "graphics/eventprivate.h"
#include "graphics/unsupported_video_mode.h"
#include "graphics/window.h"
#include "io/console.h"
#include "io/print.h"
#include "strings/formatter.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace Qor::Graphics {

namespace {

using ScreenResources = std::unique_ptr<XRRScreenResources, Releaser<XRRFreeScreenResources>>;
using OutputInfo = std::unique_ptr<XRROutputInfo, Releaser<XRRFreeOutputInfo>>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, Releaser<XRRFreeCrtcInfo>>;
using XData = std::unique_ptr<unsigned char, Releaser<XFree>>;

// The X protocol error waiting for the next check_error, shared by every Display.
struct PendingError {
    std::string message;
    // Kept apart from message, which retains its old text after the error has been thrown.
    bool pending = false;
};

PendingError pending_error;

// Xlib calls this while it reads from a connection, so it only prints and stores. The first error
// since the last check_error is kept, as later ones are often its consequences; those are just
// printed.
int handle_x_error(::Display *connection, XErrorEvent *error)
{
    char text[128] = "";
    XGetErrorText(connection, error->error_code, text, sizeof text);
    const std::string code = std::to_string(unsigned(error->request_code));
    char request[128] = "";
    XGetErrorDatabaseText(connection, "XRequest", code.c_str(), code.c_str(), request,
                          sizeof request);
    const std::string message = format("Request %s failed with %s [%08X]", request, text,
                                       error->resourceid);
    if (pending_error.pending) {
        IO::print(IO::cerr, "Discarding error: %s\n", message);
    } else {
        IO::print(IO::cerr, "%s\n", message);
        pending_error.message = message;
        pending_error.pending = true;
    }
    // Xlib ignores the value. Returning at all lets the program go on, whereas the default handler
    // would exit.
    return 0;
}

// RandR counts rotation counterclockwise, so 90 degrees is a turn to the left and 270 degrees one
// to the right.
VideoRotation from_randr(Rotation rotation)
{
    switch (rotation) {
    case RR_Rotate_90:
        return ROTATE_LEFT;
    case RR_Rotate_180:
        return ROTATE_INVERTED;
    case RR_Rotate_270:
        return ROTATE_RIGHT;
    default:
        return ROTATE_NORMAL;
    }
}

// The inverse of from_randr. ROTATE_ANY would end as RR_Rotate_0, but apply_mode replaces it by
// the desktop rotation before calling.
Rotation to_randr(VideoRotation rotation)
{
    switch (rotation) {
    case ROTATE_RIGHT:
        return RR_Rotate_270;
    case ROTATE_LEFT:
        return RR_Rotate_90;
    case ROTATE_INVERTED:
        return RR_Rotate_180;
    default:
        return RR_Rotate_0;
    }
}

// The EDID base block of an output; empty when there is none or it is not 128 bytes of
// 8-bit integers.
std::vector<unsigned char> read_edid(::Display *connection, RROutput output, Atom edid_atom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *raw = nullptr;
    // The length is given in units of 32 bits, so 32 asks for 128 bytes.
    XRRGetOutputProperty(connection, output, edid_atom, 0, 32, False, False, XA_INTEGER, &type,
                         &format, &count, &remaining, &raw);
    // Takes ownership before the checks, so the buffer is freed on the early return too.
    const XData data(raw);
    if (!data || type != XA_INTEGER || format != 8 || count < 128)
        return {};
    return std::vector<unsigned char>(data.get(), data.get() + 128);
}

MonitorLayout::Output describe_output(::Display *connection, XRRScreenResources &resources,
                                      RROutput id, RROutput primary, Atom edid_atom,
                                      const std::map<RRMode, const XRRModeInfo *> &mode_infos)
{
    MonitorLayout::Output output;
    output.id = id;
    // Without a primary output, primary is None and matches no output.
    output.primary = id == primary;
    // If the server no longer knows the output, the result carries just its id and primary flag.
    const OutputInfo info(XRRGetOutputInfo(connection, &resources, id));
    if (!info)
        return output;
    output.name.assign(info->name, std::size_t(info->nameLen));
    if (edid_atom != None)
        output.edid = read_edid(connection, id, edid_atom);
    // An output without a CRTC is switched off, and output.crtc then stays as constructed.
    if (info->crtc) {
        const CrtcInfo crtc(XRRGetCrtcInfo(connection, &resources, info->crtc));
        if (crtc)
            output.crtc = MonitorLayout::Crtc{crtc->mode, from_randr(crtc->rotation), crtc->x,
                                              crtc->y};
    }
    // The output lists only mode ids; sizes and timings come from the screen-wide table. An id
    // missing there is skipped.
    for (int i = 0; i < info->nmode; ++i) {
        const auto found = mode_infos.find(info->modes[i]);
        if (found == mode_infos.end())
            continue;
        const XRRModeInfo &mode = *found->second;
        output.modes.push_back({mode.id, mode.width, mode.height, mode.dotClock, mode.hTotal,
                                mode.vTotal});
    }
    return output;
}

// A CRTC of the screen that drives no output, or 0.
RRCrtc find_free_crtc(::Display *connection, XRRScreenResources &resources)
{
    for (int i = 0; i < resources.ncrtc; ++i) {
        const CrtcInfo crtc(XRRGetCrtcInfo(connection, &resources, resources.crtcs[i]));
        if (crtc && crtc->noutput == 0)
            return resources.crtcs[i];
    }
    return 0;
}

// Switches the monitor of target, a listed mode near wanted, to it; exclusive switches every
// other monitor off.
void apply_mode(::Display *connection, MonitorLayout &layout, XRRScreenResources &resources,
                const VideoMode &wanted, const VideoMode &target, bool exclusive)
{
    // The target must come from the layout: its monitor is dereferenced here, and its address is
    // stored in the current settings below.
    const Monitor &monitor = *target.monitor;
    const VideoRotation rotation =
        wanted.rotation == ROTATE_ANY ? monitor.desktop_settings.rotation : wanted.rotation;

    RROutput output_id = layout.get_output_id(monitor);
    const OutputInfo output(XRRGetOutputInfo(connection, &resources, output_id));
    if (!output)
        throw unsupported_video_mode(wanted);
    // A monitor that is on keeps its CRTC. One that is off, for example after an exclusive switch
    // to another monitor, needs a free one.
    const RRCrtc crtc = output->crtc ? output->crtc : find_free_crtc(connection, resources);
    if (!crtc)
        throw unsupported_video_mode(wanted);

    Monitor::Settings settings{&target, rotation, monitor.desktop_settings.x,
                               monitor.desktop_settings.y};
    if (exclusive) {
        for (const Monitor &other : layout.get_monitors()) {
            if (&other == &monitor)
                continue;
            const OutputInfo other_output(
                XRRGetOutputInfo(connection, &resources, layout.get_output_id(other)));
            if (!other_output || !other_output->crtc)
                continue;
            // Mode None with no outputs disables the CRTC. The others go off before the target is
            // switched, which also frees their CRTCs.
            XRRSetCrtcConfig(connection, &resources, other_output->crtc, CurrentTime, 0, 0, None,
                             RR_Rotate_0, nullptr, 0);
            layout.set_current_settings(other, Monitor::Settings());
        }
        // The remaining monitor is alone, so it moves to the origin instead of its place on the
        // desktop.
        settings.x = 0;
        settings.y = 0;
    }
    layout.set_current_settings(monitor, settings);
    XRRSetCrtcConfig(connection, &resources, crtc, CurrentTime, settings.x, settings.y,
                     layout.get_mode_id(target), to_randr(rotation), &output_id, 1);
}

} // namespace

Display::Display(const std::string &name)
    : priv_(std::make_unique<Private>())
{
    priv_->connection.reset(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
    if (!priv_->connection)
        throw std::runtime_error("XOpenDisplay");
    // The handler is process-wide, so it also receives errors from connections that no Display
    // opened.
    XSetErrorHandler(handle_x_error);
    // Needed by discover_monitors, which queries RandR through the root window.
    priv_->root = DefaultRootWindow(priv_->get());
    error_dialog_ = std::make_unique<ErrorDialog>(*this);
    discover_monitors();
}

// Defined here because the unique_ptr members need the complete types. Members die in reverse
// order, so the error dialog goes before the X connection.
Display::~Display() = default;

void Display::discover_monitors()
{
    ::Display *connection = priv_->get();
    int error_base = 0;
    if (!XRRQueryExtension(connection, &priv_->randr_event_base, &error_base))
        return;
    int major = 0;
    int minor = 0;
    // Outputs and CRTCs exist from RandR 1.2 on: 1.1 is turned away, 1.2 and 2.0 pass. On each
    // early return the layout keeps no monitors.
    if (!XRRQueryVersion(connection, &major, &minor) || !(major > 1 || (major == 1 && minor > 1)))
        return;

    const ScreenResources resources(XRRGetScreenResources(connection, priv_->root));
    if (!resources)
        return;
    const RROutput primary = XRRGetOutputPrimary(connection, priv_->root);
    // True asks for an existing atom only. If nobody has created "EDID", the result is None and
    // describe_output skips the property.
    const Atom edid_atom = XInternAtom(connection, "EDID", True);
    // The pointers lead into resources, which must therefore outlive the map.
    std::map<RRMode, const XRRModeInfo *> mode_infos;
    for (int i = 0; i < resources->nmode; ++i)
        mode_infos[resources->modes[i].id] = &resources->modes[i];

    for (int i = 0; i < resources->noutput; ++i)
        layout_.add_output(describe_output(connection, *resources, resources->outputs[i], primary,
                                           edid_atom, mode_infos));
    // Comes after the last add_output, once the layout has seen all outputs.
    layout_.finish();
}

const VideoMode &Display::get_desktop_mode() const
{
    return layout_.get_desktop_mode();
}

const VideoMode *Display::find_mode(const VideoMode &wanted, float tolerance) const
{
    return layout_.find_mode(wanted, tolerance);
}

const VideoMode *Display::find_mode(unsigned width, unsigned height) const
{
    // The same lookup that set_mode makes for a plain size, so a size found here also passes the
    // first check there.
    return layout_.find_mode(VideoMode(width, height), 0.5f);
}

void Display::set_mode(const VideoMode &wanted, bool exclusive)
{
    // Looked up before anything is sent, so an unlisted mode throws with the monitors untouched.
    const VideoMode *target = find_mode(wanted, 0.5f);
    if (!target)
        throw unsupported_video_mode(wanted);
    const ScreenResources resources(XRRGetScreenResources(priv_->get(), priv_->root));
    if (!resources)
        throw unsupported_video_mode(wanted);
    apply_mode(priv_->get(), layout_, *resources, wanted, *target, exclusive);
}

void Display::restore_mode()
{
    // Queried once for all monitors: the query can make the server probe its outputs.
    std::optional<ScreenResources> resources;
    for (const Monitor &monitor : get_monitors()) {
        if (!monitor.desktop_settings.mode)
            continue;
        const VideoMode &desktop = *monitor.desktop_settings.mode;
        // Passed to apply_mode with exclusive off, which keeps the monitor's desktop position. A
        // failure throws at once; monitors handled earlier in the loop stay restored.
        const VideoMode *target = find_mode(desktop, 0.5f);
        if (!target)
            throw unsupported_video_mode(desktop);
        if (!resources)
            resources.emplace(XRRGetScreenResources(priv_->get(), priv_->root));
        if (!*resources)
            throw unsupported_video_mode(desktop);
        apply_mode(priv_->get(), layout_, **resources, desktop, *target, false);
    }
}

void Display::tick()
{
    check_error();
    // Compared with null only, never dereferenced, since the window may be removed while events
    // are handled. Comparing before and after the whole drain hides a move from one window to
    // another, which passes through a moment without focus.
    const Window *had_focus = focus_window_;
    while (process_events()) {
    }
    if (had_focus && !focus_window_)
        signal_lost_focus();
    else if (!had_focus && focus_window_)
        signal_got_focus();
}

// Handles the events queued on entry, so that events arriving meanwhile wait for the next
// call; false when there were none.
bool Display::process_events()
{
    ::Display *connection = priv_->get();
    // Also flushes the requests waiting in the output buffer. The count guarantees that the
    // XNextEvent calls below find an event and do not block.
    const int count = XPending(connection);
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        Event event;
        XNextEvent(connection, &event.x);
        check_error();
        // Looked up anew for each event, because a handler may have removed a window whose events
        // are still queued.
        const auto found = priv_->windows.find(event.x.xany.window);
        if (found == priv_->windows.end())
            continue;
        Window &window = *found->second;
        // Autorepeat appears as a release followed by a press of the same key with the same time.
        // The next event is peeked at only if the count covers it, as XPeekEvent waits on an empty
        // queue.
        if (event.x.type == KeyRelease && !window.get_keyboard_autorepeat() && i + 1 < count) {
            XEvent next;
            XPeekEvent(connection, &next);
            if (next.type == KeyPress && next.xkey.window == event.x.xkey.window &&
                next.xkey.time == event.x.xkey.time && next.xkey.keycode == event.x.xkey.keycode) {
                // A key-repeat pair.
                XNextEvent(connection, &next);
                // Counts the press just taken; otherwise the loop would ask for one event more
                // than was counted and could block.
                ++i;
                continue;
            }
        }
        window.event(event);
    }
    return true;
}

void Display::check_error()
{
    if (!pending_error.pending)
        return;
    // Cleared before the throw, so each error is reported once, by whichever Display checks first.
    pending_error.pending = false;
    throw std::runtime_error(pending_error.message);
}

void Display::add_window(Window &window)
{
    // The map holds a plain pointer, so the window must call remove_window before it dies.
    priv_->windows[window.get_xid()] = &window;
    window.signal_got_focus.connect([this, &window] { focus_window_ = &window; });
    window.signal_lost_focus.connect([this] { focus_window_ = nullptr; });
}

void Display::remove_window(Window &window)
{
    // Erases by XID, so get_xid must still return the id under which the window was added.
    priv_->windows.erase(window.get_xid());
    // No signal is sent here. Outside tick the loss stays silent, and the next window to gain
    // focus counts as a fresh gain.
    if (focus_window_ == &window)
        focus_window_ = nullptr;
}

} // namespace Qor::Graphics
