// Xlib's macros (None, Bool) clash with GoogleTest's names: GoogleTest comes first.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "demoscene/launcherbase.h"

#include "core/testchild.h"
#include "core/usage_error.h"
#include "graphics/monitor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

extern char **environ;

namespace Qor::DemoScene {
namespace {

using Options = LauncherBase::Options;
using testing::HasSubstr;
using testing::StartsWith;

Options parse(std::vector<const char *> args,
              const Graphics::VideoMode &desktop = Graphics::VideoMode(1920, 1080))
{
    args.insert(args.begin(), "show");
    return Options(desktop, int(args.size()), args.data());
}

usage_error usage_error_of(const std::vector<const char *> &args)
{
    try {
        parse(args);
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
        {{"--windowed=0x0"}, {1920, 1080}, 0, 0, 0, 1920, 1080},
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
    for (const char *size : {"x", "800X600", "800x", "x600", "800x600x", " 800x600", "-8x6", "",
                             "800*600"}) {
        Graphics::WindowOptions options;
        try {
            Options::parse_size(size, options);
            ADD_FAILURE() << "accepted '" << size << "'";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Options::parse_size") << size;
        }
        EXPECT_EQ(options.width, Graphics::WindowOptions().width) << size;
    }
    // Too large for the size type: an error, not a wrapped size.
    Graphics::WindowOptions options;
    EXPECT_ANY_THROW(Options::parse_size("99999999999x600", options));
    EXPECT_THROW(parse({"--windowed=800X600"}), std::invalid_argument);
    EXPECT_THROW(parse({"-f640x"}), std::invalid_argument);
}

TEST(LauncherOptions, UsageErrors)
{
    const std::string exclusive = "--fullscreen and --windowed are exclusive";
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
        {{"--fps=-1"}, "Invalid argument for --fps (not a frame rate: -1)"},
        {{"--fps=-0.5"}, "Invalid argument for --fps (not a frame rate: -0.5)"},
        {{"--fps"}, "--fps requires an argument"},
        {{"--no-music=yes"}, "--no-music takes no argument"},
        {{"--legacy"}, "Unknown option --legacy"},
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
    // Neither a time running backwards nor a frame interval of NaN.
    for (const char *fps : {"--fps=nan", "--fps=-nan", "--fps=inf", "--fps=-inf", "--fps=1e39",
                            "--fps=-1e-30", "--fps=fast"})
        EXPECT_THAT(usage_error_of({fps}).what(), StartsWith("Invalid argument for --fps (")) << fps;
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

} // namespace
} // namespace Qor::DemoScene
