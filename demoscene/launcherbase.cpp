#include "demoscene/launcherbase.h"

#include "al/context.h"
#include "al/device.h"
#include "core/getopt.h"
#include "core/time.h"
#include "core/usage_error.h"
#include "demoscene/demo.h"
#include "demoscene/filmgrain.h"
#include "demoscene/launchprompt.h"
#include "demoscene/vignette.h"
#include "gl/postprocess/pipelinetemplate.h"
#include "gl/rendertarget.h"
#include "graphics/monitor.h"
#include "input/key.h"
#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace Qor::DemoScene {

namespace {

// 0 means real time; any other rate must have a frame interval that the demo takes (none for
// NaN, and a negative one would run the show backwards).
class FrameRateStore : public GetOpt::Store {
public:
    explicit FrameRateStore(float &fps)
        : fps_(&fps)
    {}

    FrameRateStore *clone() const override { return new FrameRateStore(*this); }
    bool is_list() const override { return false; }
    void store() override {}

    void store(const std::string &value) override
    {
        const float fps = lexical_cast<float>(value);
        if (fps != 0 && !Demo::is_valid_fps(fps))
            throw std::invalid_argument("not a frame rate from 1/3600 to 1000000: " + value);
        *fps_ = fps;
    }

private:
    float *fps_;
};

// A window size "WIDTHxHEIGHT" into the window options, checked while the command line is
// parsed so that a bad one is a usage error naming its option; an empty value sets nothing.
class SizeStore : public GetOpt::Store {
public:
    SizeStore(Graphics::WindowOptions &options, bool &given)
        : options_(&options)
        , given_(&given)
    {}

    SizeStore *clone() const override { return new SizeStore(*this); }
    bool is_list() const override { return false; }
    void store() override {}

    void store(const std::string &value) override
    {
        if (value.empty())
            return;
        try {
            LauncherBase::Options::parse_size(value, *options_);
        } catch (const std::invalid_argument &) {
            throw std::invalid_argument("not a size WIDTHxHEIGHT from 1x1 to 65535x65535: " +
                                        value);
        }
        *given_ = true;
    }

private:
    Graphics::WindowOptions *options_;
    bool *given_;
};

// One side of a window size, or 0 for one that X cannot take: empty, wider than its 16 bits,
// or too large a number for any size.
unsigned window_side(const std::string &digits)
{
    try {
        const unsigned side = lexical_cast<unsigned>(digits);
        return side <= 65535 ? side : 0;
    } catch (const lexical_error &) {
        return 0;
    }
}

// The default display. Without one the user gets one line naming DISPLAY, not an uncaught
// exception.
Graphics::Display open_display()
{
    try {
        return Graphics::Display();
    } catch (const std::runtime_error &e) {
        if (std::string_view(e.what()) != "XOpenDisplay")
            throw;
        const char *name = std::getenv("DISPLAY");
        throw usage_error(
            name && *name ? "No X display could be opened: DISPLAY is \"" + std::string(name) + "\""
                          : std::string("No X display could be opened: DISPLAY is not set"));
    }
}

// The default sound device. Without one the user gets one line with the way to play anyway.
std::unique_ptr<AL::Device> open_sound_device()
{
    try {
        return std::make_unique<AL::Device>();
    } catch (const std::runtime_error &) {
        throw usage_error(
            "No sound device could be opened; --no-music plays the show without sound");
    }
}

// The window sizes that fullscreen play can switch the monitor to: its modes' sizes, turned as
// the monitor shows them, largest first, each once.
std::vector<std::pair<unsigned, unsigned>> fullscreen_sizes(const Graphics::Monitor &monitor)
{
    const Graphics::VideoRotation rotation = monitor.desktop_settings.rotation;
    const bool turned = rotation == Graphics::ROTATE_RIGHT || rotation == Graphics::ROTATE_LEFT;
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (const Graphics::VideoMode *mode : monitor.video_modes)
        sizes.emplace_back(turned ? mode->height : mode->width,
                           turned ? mode->width : mode->height);
    const auto area = [](const auto &size) {
        return std::uint64_t(size.first) * size.second;
    };
    std::sort(sizes.begin(), sizes.end(), [&](const auto &a, const auto &b) {
        return std::pair(area(a), a) > std::pair(area(b), b);
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// A fullscreen size that the monitor has no mode of would fail as the show starts; with no
// modes listed nothing can be told.
void require_fullscreen_mode(const Graphics::WindowOptions &window,
                             const Graphics::Monitor *monitor, const std::string &usage)
{
    if (!monitor || monitor->video_modes.empty())
        return;
    const auto sizes = fullscreen_sizes(*monitor);
    if (std::find(sizes.begin(), sizes.end(), std::pair(window.width, window.height)) !=
        sizes.end())
        return;
    std::string listed;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        listed += format("%s%ux%u",
                         i == 0                 ? ""
                         : i + 1 < sizes.size() ? ", "
                                                : " or ",
                         sizes[i].first, sizes[i].second);
    throw usage_error(format("Invalid argument for --fullscreen (%ux%u is not a mode of the "
                             "display: %s)",
                             window.width, window.height, listed),
                      usage);
}

// The show takes no word besides its options. A size after a bare window mode was meant for it.
std::string unexpected_word(const GetOpt::LeftOver &left)
{
    std::string message = "Unexpected argument \"" + escape_controls(left.word) + "\"";
    if (!left.joined.empty())
        message += " (did you mean " + escape_controls(left.joined) + "?)";
    return message;
}

} // namespace

// What the command line says, before the display is asked for its desktop mode.
struct LauncherBase::Options::Parsed {
    Parsed(int argc, const char *const *argv)
    {
        GetOpt getopt;
        getopt
            .add_option('f', "fullscreen", SizeStore(fullscreen_size, fullscreen_sized),
                        GetOpt::OPTIONAL_ARG)
            .set_help("Start in fullscreen mode", "SIZE")
            .bind_seen_count(fullscreen_seen);
        getopt
            .add_option('w', "windowed", SizeStore(windowed_size, windowed_sized),
                        GetOpt::OPTIONAL_ARG)
            .set_help("Start in windowed mode without delay", "SIZE")
            .bind_seen_count(windowed_seen);
        getopt.add_option(0, "no-music", GetOpt::SimpleStore<bool>(no_music), GetOpt::NO_ARG)
            .set_help("Disable music playback");
        getopt.add_option(0, "fps", FrameRateStore(fps), GetOpt::REQUIRED_ARG)
            .set_help("Run at NUM fps", "NUM");
        getopt.add_option(0, "no-vsync", GetOpt::SimpleStore<bool>(no_vsync), GetOpt::NO_ARG)
            .set_help("Disable vertical sync");
        getopt.add_option(0, "legacy-gl", GetOpt::SimpleStore<bool>(legacy_gl), GetOpt::NO_ARG)
            .set_help("Use a legacy OpenGL context");
        getopt(argc < 0 ? 0 : unsigned(argc), argv);

        usage = "Usage: " + getopt.generate_usage(argc > 0 && argv[0] ? argv[0] : "", false);
        if (!getopt.get_left_over().empty())
            throw usage_error(unexpected_word(getopt.get_left_over().front()), usage);
        if (fullscreen_seen && windowed_seen)
            throw usage_error("--fullscreen and --windowed are exclusive");
    }

    Graphics::WindowOptions fullscreen_size;
    Graphics::WindowOptions windowed_size;
    bool fullscreen_sized = false;
    bool windowed_sized = false;
    unsigned fullscreen_seen = 0;
    unsigned windowed_seen = 0;
    float fps = 0;
    bool no_music = false;
    bool no_vsync = false;
    bool legacy_gl = false;
    // For the errors found once the display is known.
    std::string usage;
};

LauncherBase::Options::Options(const Graphics::Display &display, int argc, const char *const *argv)
    : Options(Parsed(argc, argv), display)
{}

LauncherBase::Options::Options(const Graphics::VideoMode &desktop, int argc,
                               const char *const *argv)
    : Options(Parsed(argc, argv), desktop)
{}

// The command line is parsed before the display is asked, so that "--help" and usage errors
// come first.
LauncherBase::Options::Options(const Parsed &parsed, const Graphics::Display &display)
    : Options(parsed, display.get_desktop_mode())
{}

LauncherBase::Options::Options(const Parsed &parsed, const Graphics::VideoMode &desktop)
    : fps(parsed.fps)
    , no_music(parsed.no_music)
    , no_vsync(parsed.no_vsync)
{
    if (parsed.fullscreen_seen)
        start_mode = 1;
    else if (parsed.windowed_seen)
        start_mode = 0;

    if (parsed.windowed_sized) {
        window_opts.width = parsed.windowed_size.width;
        window_opts.height = parsed.windowed_size.height;
    } else if (desktop.width > 1920 && desktop.height > 1080) {
        window_opts.width = 1920;
        window_opts.height = 1080;
    } else {
        window_opts.width = 1280;
        window_opts.height = 720;
    }

    if (parsed.fullscreen_sized) {
        fullscreen_opts.width = parsed.fullscreen_size.width;
        fullscreen_opts.height = parsed.fullscreen_size.height;
        require_fullscreen_mode(fullscreen_opts, desktop.monitor, parsed.usage);
    } else {
        fullscreen_opts.width = desktop.width;
        fullscreen_opts.height = desktop.height;
    }
    fullscreen_opts.fullscreen = true;
    fullscreen_opts.fullscreen_exclusive = false;
    fullscreen_opts.fullscreen_monitor = desktop.monitor;

    if (!parsed.legacy_gl) {
        gl_opts.core_profile = true;
        gl_opts.gl_version_major = 3;
        gl_opts.gl_version_minor = 2;
    }
}

void LauncherBase::Options::parse_size(const std::string &text, Graphics::WindowOptions &options)
{
    static const Regex size("^([0-9]+)x([0-9]+)$");
    const RegMatch match = size.match(text);
    const unsigned width = match.empty() ? 0 : window_side(match.group(1).str);
    const unsigned height = match.empty() ? 0 : window_side(match.group(2).str);
    if (width == 0 || height == 0)
        throw std::invalid_argument("Options::parse_size");
    options.width = width;
    options.height = height;
}

LauncherBase::LauncherBase(int argc, const char *const *argv)
    : display(open_display())
    , options(display, argc, argv)
    , window(display, options.start_mode == 1 ? options.fullscreen_opts : options.window_opts)
    , gl_context(window, options.gl_opts)
    , keyboard(window)
{
    const unsigned max_side = GL::RenderTarget::get_max_side();
    if (options.start_mode != 1)
        require_drawable(options.window_opts, max_side);
    if (options.start_mode != 0)
        require_drawable(options.fullscreen_opts, max_side);
    if (!options.no_music) {
        al_device = open_sound_device();
        al_context = std::make_unique<AL::Context>(*al_device);
    }
    gl_context.set_swap_interval(options.no_vsync ? 0 : 1);
    window.signal_close.connect([this] { exit(0); });
    keyboard.signal_button_press.connect([this](unsigned key) {
        key_press(key);
        return false;
    });
    // The framework's effects in pipeline files; a second launcher in the process fails here
    // with a key_error.
    GL::PipelineTemplate::PostProcessorRegistry &effects =
        GL::PipelineTemplate::get_postprocessor_registry();
    effects.register_type<FilmGrain>("film_grain");
    effects.register_type<Vignette>("vignette");
}

// A window of more pixels than GL's largest picture asks the driver for buffers beyond any that
// GL promises to hold: Mesa's software renderer draws nothing into one of 18000x18000 and
// crashes in the first frame of one of 65535x65535. Windows within it play whatever their
// shape: the pipelines draw pictures that GL takes and stretch them over the window.
void LauncherBase::require_drawable(const Graphics::WindowOptions &window, unsigned max_side)
{
    const std::uint64_t side = max_side;
    if (std::uint64_t(window.width) * window.height <= side * side)
        return;
    throw usage_error(format("A window of %ux%u is larger than OpenGL can draw here: at most %u "
                             "pixels (%ux%u)",
                             window.width, window.height, side * side, side, side));
}

LauncherBase::~LauncherBase()
{
    end_show();
}

void LauncherBase::start()
{
    window.show();
    if (options.start_mode == -1) {
        prompt = std::make_unique<LaunchPrompt>(get_resources());
        hold_until = Time::now() + 5 * Time::sec;
    } else {
        start_demo(options.start_mode == 1);
    }
}

void LauncherBase::tick()
{
    if (demo)
        tick_demo();
    else if (prompt)
        tick_prompt();
}

void LauncherBase::tick_prompt()
{
    const Time::TimeDelta remaining = hold_until - Time::now();
    if (remaining > Time::zero)
        prompt->set_countdown(int(std::ceil(remaining / Time::sec)));
    else
        start_demo(true);
    display.tick();
    prompt->render();
    gl_context.swap_buffers();
    // The frame that created the show still showed the prompt.
    if (demo)
        prompt.reset();
}

void LauncherBase::tick_demo()
{
    const Time::TimeStamp now = Time::now();
    if (hold_until.raw() > 0) {
        if (now < hold_until)
            return;
        hold_until = Time::TimeStamp();
    }
    if (!options.no_vsync && now < demo->get_next_frame_time())
        return;
    display.tick();
    demo->tick();
}

void LauncherBase::start_demo(bool fullscreen)
{
    if (fullscreen) {
        window.reconfigure(options.fullscreen_opts);
        window.show_cursor(false);
        hold_until = Time::now() + Time::sec;
    } else {
        hold_until = Time::TimeStamp();
    }
    demo.reset(create_demo());
    if (!options.no_music)
        demo->enable_music();
    if (options.fps != 0)
        demo->set_fps(options.fps);
    if (options.seek_time != Time::zero)
        demo->seek(options.seek_time);
    demo->signal_finished.connect([this] { exit(0); });
}

void LauncherBase::end_show()
{
    prompt.reset();
    demo.reset();
}

void LauncherBase::key_press(unsigned key)
{
    if (key == Input::KEY_ENTER && !demo)
        start_demo(false);
    else if (key == Input::KEY_ESC)
        exit(0);
}

} // namespace Qor::DemoScene
