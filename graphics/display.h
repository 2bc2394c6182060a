#ifndef QOR_GRAPHICS_DISPLAY_H_
#define QOR_GRAPHICS_DISPLAY_H_

#include "core/noncopyable.h"
#include "graphics/monitor.h"
#include "graphics/monitorlayout.h"
#include "graphics/videomode.h"

#include <deque>
#include <list>
#include <memory>
#include <string>

#include <sigc++/signal.h>

namespace Qor::Graphics {

class ErrorDialog;
class Window;

// The connection to an X server: its monitors and video modes, the registry of this program's
// windows and the per-frame event pump. Main thread only.
class Display : private NonCopyable {
public:
    // The X connection and its bookkeeping (graphics/displayprivate.h).
    struct Private;

    // An empty name opens the default display (DISPLAY). Throws std::runtime_error
    // "XOpenDisplay".
    explicit Display(const std::string &name = std::string());
    // Leaves the video modes as they are: windows restore theirs.
    ~Display();

    // A window of this display got the focus when none had it; none has it any more.
    sigc::signal<void> signal_got_focus;
    sigc::signal<void> signal_lost_focus;

    const std::list<Monitor> &get_monitors() const { return layout_.get_monitors(); }
    const Monitor *get_primary_monitor() const { return layout_.get_primary_monitor(); }
    const std::deque<VideoMode> &get_modes() const { return layout_.get_modes(); }

    // The primary monitor's desktop mode; throws std::logic_error "no desktop mode".
    const VideoMode &get_desktop_mode() const;
    const VideoMode *find_mode(const VideoMode &wanted, float tolerance) const;
    // A mode of that size on any monitor, at the current rate.
    const VideoMode *find_mode(unsigned width, unsigned height) const;

    // Switches the wanted mode's monitor to the nearest listed mode; exclusive switches every
    // other monitor off. Throws unsupported_video_mode.
    void set_mode(const VideoMode &wanted, bool exclusive);
    // Every active monitor back to its desktop mode.
    void restore_mode();

    // Hands the queued X events to their windows; throws a pending X error first.
    void tick();
    // Throws the pending X protocol error as std::runtime_error, if there is one.
    void check_error();

    // Called by Window only.
    void add_window(Window &window);
    void remove_window(Window &window);

    Private &get_private() { return *priv_; }

private:
    void discover_monitors();
    bool process_events();

    MonitorLayout layout_;
    std::unique_ptr<Private> priv_;
    std::unique_ptr<ErrorDialog> error_dialog_;
    Window *focus_window_ = nullptr;
};

} // namespace Qor::Graphics

#endif
