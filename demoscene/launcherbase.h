#ifndef QOR_DEMOSCENE_LAUNCHERBASE_H_
#define QOR_DEMOSCENE_LAUNCHERBASE_H_

#include "core/noncopyable.h"
#include "core/timedelta.h"
#include "core/timestamp.h"
#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/gloptions.h"
#include "graphics/window.h"
#include "graphics/windowoptions.h"
#include "input/keyboard.h"

#include <memory>
#include <string>

namespace Qor::AL {
class Context;
class Device;
} // namespace Qor::AL

namespace Qor::DemoScene {

class Demo;
class LaunchPrompt;
class Resources;

// A show as a program: the command line, the window with its GL context and keyboard, the
// audio device, the start prompt or an immediate start, frame pacing, and the end on Escape,
// on the window's close request or at the end of the show's sequence. Launcher<T> joins it
// with the application object; everything runs on the main thread.
//
// States: prompt (a prompt, no demo), holding (a demo, hold_until in the future: no events,
// no frames), running, and ended once exit was called.
class LauncherBase : private NonCopyable {
public:
    struct Options {
        // Parses the command line (GetOpt's usage_error for its errors, a malformed size, a
        // frame rate the demo refuses, a word that no option takes and "--help"), then sizes the windows from the display's
        // desktop mode; a fullscreen size that is no mode of the desktop's monitor is a
        // usage_error naming the monitor's sizes.
        Options(const Graphics::Display &display, int argc, const char *const *argv);
        // The same with a given desktop mode.
        Options(const Graphics::VideoMode &desktop, int argc, const char *const *argv);

        // "WIDTHxHEIGHT" into the options' width and height, each from 1 to 65535;
        // std::invalid_argument "Options::parse_size" for any other text.
        static void parse_size(const std::string &text, Graphics::WindowOptions &options);

        Graphics::WindowOptions window_opts;     // windowed play and the prompt
        Graphics::WindowOptions fullscreen_opts; // fullscreen play, not exclusive
        Graphics::GLOptions gl_opts;             // 3.2 core unless --legacy-gl
        int start_mode = -1;                     // -1 ask, 0 windowed at once, 1 fullscreen
        float fps = 0;                           // 0: real time
        Time::TimeDelta seek_time;               // where the show starts
        bool no_music = false;
        bool no_vsync = false;

    private:
        struct Parsed;

        Options(const Parsed &parsed, const Graphics::Display &display);
        Options(const Parsed &parsed, const Graphics::VideoMode &desktop);
    };

    // Opens the display, parses the options, and opens the window, the GL context, the
    // keyboard and, unless music is disabled, the audio device. No display, no sound device or
    // a window of more pixels than GL's largest picture (RenderTarget::get_max_side squared) is
    // a usage_error of one line, since the user can mend each. Registers the effects
    // "film_grain" and "vignette" for pipeline files: once per process (key_error "film_grain"
    // for a second launcher).
    LauncherBase(int argc, const char *const *argv);

    // The show's collection, for the prompt's font.
    virtual Resources &get_resources() = 0;
    // A new demo on the window and the GL context, owned by the launcher.
    virtual Demo *create_demo() = 0;
    // Shows the window, then the prompt or the demo, as the start mode says.
    virtual void start();
    // One turn of the main loop.
    virtual void tick();
    // Ends the main loop after the current tick with the code.
    virtual void exit(int code) = 0;

    const Options &get_options() const { return options; }

    // A window of more pixels than a square of max_side, GL's largest picture, is a
    // usage_error of one line naming both.
    static void require_drawable(const Graphics::WindowOptions &window, unsigned max_side);

protected:
    // The prompt and the demo go first, the display last. Not virtual: the application
    // object is what gets deleted.
    ~LauncherBase();

    // One frame of the prompt; the timer running out starts the show fullscreen.
    void tick_prompt();
    // One frame of the show once the hold and the next frame time have come.
    virtual void tick_demo();
    void start_demo(bool fullscreen);
    // Deletes the prompt and the demo, which use the show's collection: a show calls it before
    // its collection goes.
    void end_show();

    Graphics::Display display;
    Options options;
    Graphics::Window window;
    Graphics::GLContext gl_context;
    Input::Keyboard keyboard;
    std::unique_ptr<AL::Device> al_device;
    std::unique_ptr<AL::Context> al_context;
    std::unique_ptr<LaunchPrompt> prompt;
    // While prompting: when the prompt runs out; afterwards: no frame of the show before it.
    Time::TimeStamp hold_until;
    std::unique_ptr<Demo> demo;

private:
    void key_press(unsigned key);
};

} // namespace Qor::DemoScene

#endif
