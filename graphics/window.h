#ifndef QOR_GRAPHICS_WINDOW_H_
#define QOR_GRAPHICS_WINDOW_H_

#include "core/noncopyable.h"
#include "graphics/windowoptions.h"

#include <memory>
#include <string>

#include <sigc++/signal.h>

namespace Qor::Graphics {

class Display;
struct Event;

// A top-level X window, windowed or fullscreen with a video-mode switch, reporting the events
// the Display routes to it through signals. Destroy it before its Display.
class Window : private NonCopyable {
public:
    Window(Display &display, unsigned width, unsigned height, bool fullscreen);
    Window(Display &display, const WindowOptions &options);
    // Restores the video mode of a visible fullscreen window.
    virtual ~Window();

    // Raw key, button and motion events; the event is opaque outside the window layer
    // (graphics/eventprivate.h).
    sigc::signal<void, const Event &> signal_input_event;
    sigc::signal<void> signal_got_focus;
    sigc::signal<void> signal_lost_focus;
    sigc::signal<void, int, int> signal_move;
    sigc::signal<void, unsigned, unsigned> signal_resize;
    sigc::signal<void, int, int, unsigned, unsigned> signal_expose;
    // The window manager's close request.
    sigc::signal<void> signal_close;

    virtual unsigned get_width() const { return options_.width; }
    virtual unsigned get_height() const { return options_.height; }

    // New size, position or mode; switches or restores the video mode of a visible window.
    void reconfigure(const WindowOptions &options);
    void show();
    void hide();
    void set_title(const std::string &title);
    void show_cursor(bool show);
    void warp_pointer(int x, int y);
    // Off: the Display drops the release/press pairs of key repeat.
    void set_keyboard_autorepeat(bool on) { kbd_autorepeat_ = on; }
    bool get_keyboard_autorepeat() const { return kbd_autorepeat_; }

    // Called by the Display for every event of this window; true when handled.
    bool event(const Event &event);

    Display &get_display() const { return display_; }
    const WindowOptions &get_options() const { return options_; }
    unsigned long get_xid() const;

private:
    struct Private;

    void create();
    void set_size_hints();
    void switch_fullscreen_mode();
    // Unmaps without touching the video mode.
    void unmap();
    bool is_viewable() const;
    void wait_for_unmap();
    void configure_notify(const Event &event);

    Display &display_;
    WindowOptions options_;
    bool visible_ = false;
    bool kbd_autorepeat_ = true;
    bool resize_pending_ = false;
    bool move_pending_ = false;
    std::unique_ptr<Private> priv_;
};

} // namespace Qor::Graphics

#endif
