// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "demoscene/launcherbase.h"

#include "core/testchild.h"
#include "core/usage_error.h"
#include "graphics/monitor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <unistd.h>

extern char **environ;

namespace Qor::DemoScene {
namespace {

using Options = LauncherBase::Options;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

Options parse(std::vector<const char *> args,
              const Graphics::VideoMode &desktop = Graphics::VideoMode(1920, 1080))
{
    args.insert(args.begin(), "show");
    return Options(desktop, int(args.size()), args.data());
}

usage_error usage_error_of(const std::vector<const char *> &args,
                           const Graphics::VideoMode &desktop = Graphics::VideoMode(1920, 1080))
{
    try {
        parse(args, desktop);
    } catch (const usage_error &e) {
        return e;
    }
    ADD_FAILURE() << "no usage error";
    return usage_error("");
}

TEST(LauncherOptions, Defaults)
{
    const Options options = parse({});
    EXPECT_EQ(options.start_mode, -1);
    EXPECT_EQ(options.fps, 0);
    EXPECT_EQ(options.seek_time, Time::zero);
    EXPECT_FALSE(options.no_music);
    EXPECT_FALSE(options.no_vsync);
    EXPECT_FALSE(options.window_opts.fullscreen);
    EXPECT_TRUE(options.gl_opts.core_profile);
    EXPECT_EQ(options.gl_opts.gl_version_major, 3u);
    EXPECT_EQ(options.gl_opts.gl_version_minor, 2u);

    const Options given = parse({"--no-music", "--no-vsync", "--fps=30", "--legacy-gl"});
    EXPECT_TRUE(given.no_music);
    EXPECT_TRUE(given.no_vsync);
    EXPECT_EQ(given.fps, 30);
    EXPECT_FALSE(given.gl_opts.core_profile);
    EXPECT_EQ(given.gl_opts.gl_version_major, 0u);
    EXPECT_EQ(parse({"--fps", "0"}).fps, 0);
}

TEST(LauncherOptions, WindowSizesAndModes)
{
    struct Case {
        std::vector<const char *> args;
        Graphics::VideoMode desktop;
        int start_mode;
        unsigned window_width, window_height;
        unsigned fullscreen_width, fullscreen_height;
    };
    const Case cases[] = {
        {{}, {1920, 1080}, -1, 1280, 720, 1920, 1080},
        {{}, {2560, 1440}, -1, 1920, 1080, 2560, 1440},
        {{}, {2560, 1080}, -1, 1280, 720, 2560, 1080},
        {{}, {1920, 1200}, -1, 1280, 720, 1920, 1200},
        {{"-w"}, {2560, 1440}, 0, 1920, 1080, 2560, 1440},
        {{"-w800x600"}, {2560, 1440}, 0, 800, 600, 2560, 1440},
        {{"--windowed=800x600"}, {1920, 1080}, 0, 800, 600, 1920, 1080},
        {{"--windowed=1x65535"}, {1920, 1080}, 0, 1, 65535, 1920, 1080},
        {{"--windowed="}, {1920, 1080}, 0, 1280, 720, 1920, 1080},
        {{"-f"}, {1920, 1080}, 1, 1280, 720, 1920, 1080},
        {{"--fullscreen=1024x768"}, {2560, 1440}, 1, 1920, 1080, 1024, 768},
    };
    Graphics::Monitor monitor;
    for (const Case &c : cases) {
        Graphics::VideoMode desktop = c.desktop;
        desktop.monitor = &monitor;
        const Options options = parse(c.args, desktop);
        const std::string what = c.args.empty() ? "no option" : c.args[0];
        SCOPED_TRACE(what + " on " + std::to_string(c.desktop.width) + "x" +
                     std::to_string(c.desktop.height));
        EXPECT_EQ(options.start_mode, c.start_mode);
        EXPECT_EQ(options.window_opts.width, c.window_width);
        EXPECT_EQ(options.window_opts.height, c.window_height);
        EXPECT_FALSE(options.window_opts.fullscreen);
        EXPECT_EQ(options.fullscreen_opts.width, c.fullscreen_width);
        EXPECT_EQ(options.fullscreen_opts.height, c.fullscreen_height);
        EXPECT_TRUE(options.fullscreen_opts.fullscreen);
        EXPECT_FALSE(options.fullscreen_opts.fullscreen_exclusive);
        EXPECT_EQ(options.fullscreen_opts.fullscreen_monitor, &monitor);
    }
}

TEST(LauncherOptions, MalformedSizes)
{
    // Zero, and beyond the 16 bits of X, are not sizes either; nor a number too large for the
    // size type, which would wrap.
    for (const char *size :
         {"x", "800X600", "800x", "x600", "800x600x", " 800x600", "-8x6", "", "800*600", "0x0",
          "0x600", "800x0", "65536x600", "800x65536", "99999999999x600", "800x4294967296"}) {
        Graphics::WindowOptions options;
        try {
            Options::parse_size(size, options);
            ADD_FAILURE() << "accepted '" << size << "'";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Options::parse_size") << size;
        }
        EXPECT_EQ(options.width, Graphics::WindowOptions().width) << size;
        EXPECT_EQ(options.height, Graphics::WindowOptions().height) << size;
    }
}

TEST(LauncherOptions, UsageErrors)
{
    const std::string exclusive = "--fullscreen and --windowed are exclusive";
    const std::string not_a_size = "not a size WIDTHxHEIGHT from 1x1 to 65535x65535: ";
    struct Case {
        std::vector<const char *> args;
        std::string what;
    };
    const Case cases[] = {
        {{"-f", "-w"}, exclusive},
        {{"-w", "-f"}, exclusive},
        {{"--windowed", "--fullscreen"}, exclusive},
        {{"--fullscreen=800x600", "-w"}, exclusive},
        {{"-f", "--windowed=800x600"}, exclusive},
        {{"--fps=-1"}, "Invalid argument for --fps (not a frame rate from 1/3600 to 1000000: -1)"},
        {{"--fps=2000000"},
         "Invalid argument for --fps (not a frame rate from 1/3600 to 1000000: 2000000)"},
        {{"--windowed=abc"}, "Invalid argument for --windowed (" + not_a_size + "abc)"},
        {{"-w800X600"}, "Invalid argument for --windowed (" + not_a_size + "800X600)"},
        {{"--windowed=x"}, "Invalid argument for --windowed (" + not_a_size + "x)"},
        {{"-w800x"}, "Invalid argument for --windowed (" + not_a_size + "800x)"},
        {{"--windowed=0x0"}, "Invalid argument for --windowed (" + not_a_size + "0x0)"},
        {{"--fullscreen=abc"}, "Invalid argument for --fullscreen (" + not_a_size + "abc)"},
        {{"-f640x0"}, "Invalid argument for --fullscreen (" + not_a_size + "640x0)"},
        {{"--fps"}, "--fps requires an argument"},
        {{"--no-music=yes"}, "--no-music takes no argument"},
        {{"--legacy"}, "Unknown option --legacy"},
        // A word that no option takes; after a bare window mode, the size it was meant for.
        {{"--windowed", "160x90"}, "Unexpected argument \"160x90\" (did you mean --windowed=160x90?)"},
        {{"-f", "1920x1080"}, "Unexpected argument \"1920x1080\" (did you mean -f1920x1080?)"},
        {{"-w", "--", "160x90"}, "Unexpected argument \"160x90\""},
        {{"--windowed=800x600", "160x90"}, "Unexpected argument \"160x90\""},
        {{"--fps", "30", "60"}, "Unexpected argument \"60\""},
        {{"--no-music", "play", "--fps=30"}, "Unexpected argument \"play\""},
        {{"-f", "-w", "now"}, "Unexpected argument \"now\" (did you mean -wnow?)"},
        {{"-w", "a\nb"}, "Unexpected argument \"a\\nb\" (did you mean -wa\\nb?)"},
        {{"-w", ""}, "Unexpected argument \"\""},
        // The first of several is named.
        {{"one", "two"}, "Unexpected argument \"one\""},
        {{"-w", "one", "two", "three"}, "Unexpected argument \"one\" (did you mean -wone?)"},
        {{"--no-music", "one", "--fps=30", "two"}, "Unexpected argument \"one\""},
    };
    for (const Case &c : cases) {
        const usage_error e = usage_error_of(c.args);
        EXPECT_EQ(e.what(), c.what) << c.args[0];
        // The exclusive modes come with no help; the parser's errors with the usage.
        if (c.what == exclusive)
            EXPECT_STREQ(e.get_help(), "") << c.args[0];
        else
            EXPECT_THAT(e.get_help(), StartsWith("Usage: show [--help]")) << c.args[0];
    }
    // Neither a time running backwards, nor a frame interval of NaN, nor one the demo refuses
    // as shorter than a microsecond or longer than an hour: the bounds from both sides.
    for (const char *fps :
         {"--fps=nan", "--fps=-nan", "--fps=inf", "--fps=-inf", "--fps=1e39", "--fps=-1e-30",
          "--fps=fast", "--fps=1000000.1", "--fps=0.0002777777", "--fps=1e-14"})
        EXPECT_THAT(usage_error_of({fps}).what(), StartsWith("Invalid argument for --fps ("))
            << fps;
    EXPECT_EQ(parse({"--fps=1000000"}).fps, 1e6f);
    EXPECT_EQ(parse({"--fps=0.00027777778"}).fps, 1.0f / 3600);
}

// A fullscreen size that the monitor has no mode of is refused with the sizes it has, as the
// monitor shows them; a window may have any size.
TEST(LauncherOptions, FullscreenSizesAreModesOfTheMonitor)
{
    // Two rates of one size.
    Graphics::VideoMode modes[] = {{1280, 720}, {1920, 1080}, {1920, 1080}, {800, 600}};
    Graphics::Monitor monitor;
    for (Graphics::VideoMode &mode : modes) {
        mode.monitor = &monitor;
        monitor.video_modes.push_back(&mode);
    }
    const Graphics::VideoMode &desktop = modes[2];
    for (const char *size : {"--fullscreen=1280x720", "-f800x600", "-f"}) {
        const Options options = parse({size}, desktop);
        EXPECT_EQ(options.start_mode, 1) << size;
    }
    EXPECT_EQ(parse({"-w20000x8"}, desktop).window_opts.width, 20000u);

    const auto refusal = [&](const char *size) {
        const usage_error e = usage_error_of({size}, desktop);
        EXPECT_THAT(e.get_help(), StartsWith("Usage: show [--help]")) << size;
        return std::string(e.what());
    };
    EXPECT_EQ(refusal("--fullscreen=20000x8"),
              "Invalid argument for --fullscreen (20000x8 is not a mode of the display: "
              "1920x1080, 1280x720 or 800x600)");
    EXPECT_EQ(refusal("-f720x1280"), "Invalid argument for --fullscreen (720x1280 is not a mode "
                                     "of the display: 1920x1080, 1280x720 or 800x600)");

    // Turned a quarter either way, the monitor shows its modes upright; upside down, as they are.
    for (const Graphics::VideoRotation turned : {Graphics::ROTATE_RIGHT, Graphics::ROTATE_LEFT}) {
        SCOPED_TRACE(turned);
        monitor.desktop_settings.rotation = turned;
        EXPECT_EQ(parse({"-f720x1280"}, desktop).fullscreen_opts.height, 1280u);
        EXPECT_EQ(parse({"--fullscreen=1080x1920"}, desktop).fullscreen_opts.height, 1920u);
        EXPECT_EQ(refusal("-f1280x720"), "Invalid argument for --fullscreen (1280x720 is not a "
                                         "mode of the display: 1080x1920, 720x1280 or 600x800)");
    }
    monitor.desktop_settings.rotation = Graphics::ROTATE_INVERTED;
    EXPECT_EQ(parse({"-f1280x720"}, desktop).fullscreen_opts.width, 1280u);
    EXPECT_EQ(refusal("-f720x1280"), "Invalid argument for --fullscreen (720x1280 is not a mode "
                                     "of the display: 1920x1080, 1280x720 or 800x600)");
    monitor.desktop_settings.rotation = Graphics::ROTATE_RIGHT;

    monitor.video_modes.resize(1);
    EXPECT_EQ(refusal("-f1280x720"), "Invalid argument for --fullscreen (1280x720 is not a mode "
                                     "of the display: 720x1280)");
}

// Up to GL's largest picture a window of any shape plays; one pixel more is refused.
TEST(LauncherOptions, WindowsOfUpToTheLargestPicturesPixels)
{
    const struct {
        unsigned width, height, side;
        bool drawable;
    } cases[] = {
        {8, 8, 8, true},
        {64, 1, 8, true},
        {1, 64, 8, true},
        {5, 13, 8, false},
        {13, 5, 8, false},
        {65, 1, 8, false},
        {65535, 65535, 65535, true},
        {65535, 65535, 65534, false},
    };
    for (const auto &c : cases) {
        Graphics::WindowOptions window;
        window.width = c.width;
        window.height = c.height;
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 " within " + std::to_string(c.side);
        if (c.drawable)
            EXPECT_NO_THROW(LauncherBase::require_drawable(window, c.side)) << what;
        else
            EXPECT_THROW(LauncherBase::require_drawable(window, c.side), usage_error) << what;
    }
    Graphics::WindowOptions window;
    window.width = 5;
    window.height = 13;
    try {
        LauncherBase::require_drawable(window, 8);
        FAIL() << "drawable";
    } catch (const usage_error &e) {
        EXPECT_STREQ(e.what(), "A window of 5x13 is larger than OpenGL can draw here: at most 64 "
                               "pixels (8x8)");
        EXPECT_STREQ(e.get_help(), "");
    }
}

TEST(LauncherOptions, Help)
{
    const usage_error e = usage_error_of({"--help"});
    EXPECT_STREQ(e.what(), "Help for show:");
    EXPECT_STREQ(e.get_help(), "\nUsage:\n"
                               "  show [options]\n"
                               "\n"
                               "Options:\n"
                               "      --help               Displays this help\n"
                               "  -f, --fullscreen[=SIZE]  Start in fullscreen mode\n"
                               "  -w, --windowed[=SIZE]    Start in windowed mode without delay\n"
                               "      --no-music           Disable music playback\n"
                               "      --fps=NUM            Run at NUM fps\n"
                               "      --no-vsync           Disable vertical sync\n"
                               "      --legacy-gl          Use a legacy OpenGL context\n");
}

// The test show as a program, on the display of the tests, with these arguments and
// environment settings; interact runs beside it. The show is stopped after a minute.
Testing::ChildResult run_show(const std::vector<std::string> &args,
                              const std::vector<std::string> &settings = {},
                              const std::function<void()> &interact = {})
{
    std::vector<std::string> words = {QOR_LAUNCHER_PROBE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Ahead of the inherited ones, which the first of a name overrides.
    std::vector<std::string> environment = settings;
    for (char **setting = environ; *setting; ++setting)
        environment.emplace_back(*setting);
    std::vector<char *> envp;
    for (std::string &setting : environment)
        envp.push_back(setting.data());
    envp.push_back(nullptr);

    std::thread beside;
    if (interact)
        beside = std::thread(interact);
    Testing::ChildResult result = Testing::run_in_child([&] {
        alarm(60);
        execve(argv[0], argv.data(), envp.data());
        return 202;
    });
    if (beside.joinable())
        beside.join();
    return result;
}

// Waits until the show's window is visible and returns its id; empty when none appears in 30
// seconds. Each search is a new one: one that meets a window of another test being destroyed
// fails.
std::string show_window()
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        std::FILE *search = popen("xdotool search --maxdepth 1 --onlyvisible --name "
                                  "'^qor_demoscene_launcher_probe$' 2>/dev/null",
                                  "r");
        char id[64] = {};
        if (search) {
            if (!std::fgets(id, sizeof id, search))
                id[0] = 0;
            pclose(search);
        }
        if (id[0])
            return std::string(id, std::strcspn(id, "\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

void type_keys(const std::string &keys)
{
    const std::string window = show_window();
    ASSERT_FALSE(window.empty());
    const std::string command = "xdotool windowfocus --sync " + window + " key --delay 50 " + keys;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

std::function<void()> typing(const std::string &keys)
{
    return [keys] { type_keys(keys); };
}

// What a window manager sends when the user closes the window.
void request_close()
{
    const std::string window = show_window();
    ASSERT_FALSE(window.empty());
    ::Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

std::function<void()> typing_then_close(const std::string &keys)
{
    return [keys] {
        type_keys(keys);
        request_close();
    };
}

// Once the launcher is made, the show loads a pipeline file with both framework effects.
const std::string effects = "2 effects\n";
const std::string teardown = "demo deleted\ncollection deleted\n";
// No driver opens: only a show without music can run.
const std::string no_sound_device = "ALSOFT_DRIVERS=no-such-driver";

TEST(Launcher, RunsTheShowToTheEndOfItsSequence)
{
    // Without music no sound device is opened, and a compatibility context serves too. The
    // demo goes before the collection whose items it uses.
    const Testing::ChildResult windowed =
        run_show({"-w", "--no-music", "--legacy-gl"}, {no_sound_device});
    EXPECT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_EQ(windowed.out, effects + "show windowed 1280x720\nfinished\n" + teardown);

    // Every frame advances the show by exactly 1/30 s, with or without waiting for it.
    for (const char *vsync : {"--fps=30", "--no-vsync"}) {
        const Testing::ChildResult fixed = run_show({"-w800x600", "--fps=30", vsync});
        EXPECT_EQ(fixed.status, 0) << fixed.err;
        EXPECT_EQ(fixed.out, effects + "show windowed 800x600\nfinished\n17 frames\n" + teardown);
    }

    // The extreme rates that the command line takes, the demo takes too: a show of 5
    // microseconds in 6 frames of one, and one that ends with its second frame.
    const std::vector<std::string> short_show = {"QOR_PROBE_BEATS=0.00001"};
    const Testing::ChildResult fastest =
        run_show({"-w", "--fps=1000000", "--no-vsync"}, short_show);
    EXPECT_EQ(fastest.status, 0) << fastest.err;
    EXPECT_EQ(fastest.out, effects + "show windowed 1280x720\nfinished\n6 frames\n" + teardown);
    const Testing::ChildResult slowest =
        run_show({"-w", "--fps=0.00027777778", "--no-vsync"}, short_show);
    EXPECT_EQ(slowest.status, 0) << slowest.err;
    EXPECT_EQ(slowest.out, effects + "show windowed 1280x720\nfinished\n2 frames\n" + teardown);
}

TEST(Launcher, PromptsThenGoesFullscreenAfterAHold)
{
    const Testing::ChildResult result = run_show({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, effects +
                              "countdown 5\ncountdown 4\ncountdown 3\ncountdown 2\ncountdown 1\n"
                              "show fullscreen 1280x1024\nfirst frame after the hold\nfinished\n" +
                              teardown);
}

TEST(Launcher, KeysAndTheCloseRequestEndTheShow)
{
    const std::string long_show = "QOR_PROBE_BEATS=1000";
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::function<void()> interact;
        std::string out;
    };
    // Return keeps the prompt's window, and does nothing once the show runs.
    const Case cases[] = {
        {"Escape at the prompt", {}, typing("Escape"), "countdown 5\ncollection deleted\n"},
        {"Return at the prompt",
         {},
         typing("Return Escape"),
         "countdown 5\nshow windowed 1280x720\n" + teardown},
        {"Return in the show, then closed",
         {"-w"},
         typing_then_close("Return"),
         "show windowed 1280x720\n" + teardown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Testing::ChildResult result = run_show(c.args, {long_show}, c.interact);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, effects + c.out);
    }
}

TEST(Launcher, ExitCodesOfErrors)
{
    // Each error comes first and alone, before any window (whose X errors would come first)
    // and before the show: the parser's with the usage line, the others in one line.
    const std::string not_a_size = "not a size WIDTHxHEIGHT from 1x1 to 65535x65535: ";
    const std::string not_a_rate = "not a frame rate from 1/3600 to 1000000: ";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> settings;
        std::string first_line;
        // What follows it: the start of the usage or the help, or the empty help.
        std::string then;
    };
    const Case cases[] = {
        {{"-f", "--windowed"}, {}, "--fullscreen and --windowed are exclusive", "\n"},
        {{"--fps=-30"}, {}, "Invalid argument for --fps (" + not_a_rate + "-30)", "Usage: "},
        {{"--fps=2000000"},
         {},
         "Invalid argument for --fps (" + not_a_rate + "2000000)",
         "Usage: "},
        {{"--fps=1e-14"}, {}, "Invalid argument for --fps (" + not_a_rate + "1e-14)", "Usage: "},
        {{"--help"}, {}, "Help for " QOR_LAUNCHER_PROBE ":", "\nUsage:\n"},
        {{"--windowed=800X600"},
         {},
         "Invalid argument for --windowed (" + not_a_size + "800X600)",
         "Usage: "},
        {{"-w0x0"}, {}, "Invalid argument for --windowed (" + not_a_size + "0x0)", "Usage: "},
        {{"--windowed", "160x90"},
         {},
         "Unexpected argument \"160x90\" (did you mean --windowed=160x90?)",
         "Usage: "},
        {{"one", "two"}, {}, "Unexpected argument \"one\"", "Usage: "},
        {{"--fullscreen=abc"},
         {},
         "Invalid argument for --fullscreen (" + not_a_size + "abc)",
         "Usage: "},
        {{"-w"},
         {no_sound_device},
         "No sound device could be opened; --no-music plays the show without sound",
         "\n"},
        {{"-w"}, {"DISPLAY=:9999"}, "No X display could be opened: DISPLAY is \":9999\"", "\n"},
        {{"-w"}, {"DISPLAY="}, "No X display could be opened: DISPLAY is not set", "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.settings.empty() ? "" : " with " + c.settings[0]));
        const Testing::ChildResult result = run_show(c.args, c.settings);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, StartsWith(c.first_line + "\n" + c.then));
        EXPECT_EQ(result.out, "");
    }
}

// A window of more pixels than GL's largest picture is refused in one line naming its size and
// GL's limit; one as long as X takes but narrow plays. Fullscreen, a size that is no mode of the
// display is refused in one line naming its modes, with the usage.
TEST(Launcher, WindowsOfMorePixelsThanGLDrawsAndSizesThatAreNoModeAreRefused)
{
    const Testing::ChildResult result = run_show({"--windowed=65535x65535"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err.substr(0, result.err.find('\n')),
                MatchesRegex("A window of 65535x65535 is larger than OpenGL can draw here: "
                             "at most [0-9]+ pixels \\([0-9]+x[0-9]+\\)"));
    EXPECT_EQ(result.out, "");
    const Testing::ChildResult narrow = run_show({"-w65535x8", "--fps=30", "--no-vsync"});
    EXPECT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_EQ(narrow.out, effects + "show windowed 65535x8\nfinished\n17 frames\n" + teardown);

    for (const char *size : {"20000x8", "65535x65535"}) {
        const Testing::ChildResult fullscreen = run_show({"--fullscreen=" + std::string(size)});
        EXPECT_EQ(fullscreen.status, 1) << size;
        const std::size_t line_end = fullscreen.err.find('\n');
        EXPECT_THAT(fullscreen.err.substr(0, line_end),
                    MatchesRegex("Invalid argument for --fullscreen \\(" + std::string(size) +
                                 " is not a mode of the display: [0-9]+x[0-9]+.*\\)"))
            << size;
        EXPECT_THAT(fullscreen.err.substr(line_end + 1), StartsWith("Usage: ")) << size;
        EXPECT_EQ(fullscreen.out, "") << size;
    }
}

} // namespace
} // namespace Qor::DemoScene
