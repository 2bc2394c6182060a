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
#include "input/key.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"
#include "strings/regex.h"

#include <cmath>
#include <stdexcept>

namespace Qor::DemoScene {

namespace {

// A frame rate must be finite and not negative: a negative one would run the show backwards,
// and NaN has no frame interval at all. 0 means real time.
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
        if (!std::isfinite(fps) || fps < 0)
            throw std::invalid_argument("not a frame rate: " + value);
        *fps_ = fps;
    }

private:
    float *fps_;
};

} // namespace

// What the command line says, before the display is asked for its desktop mode.
struct LauncherBase::Options::Parsed {
    Parsed(int argc, const char *const *argv)
    {
        GetOpt getopt;
        getopt
            .add_option('f', "fullscreen", GetOpt::SimpleStore<std::string>(fullscreen_size),
                        GetOpt::OPTIONAL_ARG)
            .set_help("Start in fullscreen mode", "SIZE")
            .bind_seen_count(fullscreen_seen);
        getopt
            .add_option('w', "windowed", GetOpt::SimpleStore<std::string>(windowed_size),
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

        if (fullscreen_seen && windowed_seen)
            throw usage_error("--fullscreen and --windowed are exclusive");
    }

    std::string fullscreen_size;
    std::string windowed_size;
    unsigned fullscreen_seen = 0;
    unsigned windowed_seen = 0;
    float fps = 0;
    bool no_music = false;
    bool no_vsync = false;
    bool legacy_gl = false;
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

    if (!parsed.windowed_size.empty()) {
        parse_size(parsed.windowed_size, window_opts);
    } else if (desktop.width > 1920 && desktop.height > 1080) {
        window_opts.width = 1920;
        window_opts.height = 1080;
    } else {
        window_opts.width = 1280;
        window_opts.height = 720;
    }

    if (!parsed.fullscreen_size.empty()) {
        parse_size(parsed.fullscreen_size, fullscreen_opts);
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
    if (match.empty())
        throw std::invalid_argument("Options::parse_size");
    // A number too large for a size is as malformed as any other text.
    try {
        const unsigned width = lexical_cast<unsigned>(match.group(1).str);
        options.height = lexical_cast<unsigned>(match.group(2).str);
        options.width = width;
    } catch (const lexical_error &) {
        throw std::invalid_argument("Options::parse_size");
    }
}

LauncherBase::LauncherBase(int argc, const char *const *argv)
    : options(display, argc, argv)
    , window(display, options.start_mode == 1 ? options.fullscreen_opts : options.window_opts)
    , gl_context(window, options.gl_opts)
    , keyboard(window)
{
    if (!options.no_music) {
        al_device = std::make_unique<AL::Device>();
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
