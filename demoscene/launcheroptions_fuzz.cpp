// The show's command line from outside (words separated by NUL bytes), on a monitor of two
// modes: every refusal is a usage_error.

#include "core/testargs.h"
#include "core/usage_error.h"
#include "demoscene/launcherbase.h"
#include "graphics/monitor.h"
#include "graphics/videomode.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const Qor::Graphics::VideoMode &desktop()
{
    static Qor::Graphics::Monitor monitor;
    static Qor::Graphics::VideoMode modes[] = {{1920, 1080}, {1280, 720}};
    if (monitor.video_modes.empty()) {
        for (Qor::Graphics::VideoMode &mode : modes) {
            mode.monitor = &monitor;
            monitor.video_modes.push_back(&mode);
        }
    }
    return modes[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::Testing::TestArgs args("glimmerway",
                                std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        const Qor::DemoScene::LauncherBase::Options options(desktop(), args.argc(), args.argv());
    } catch (const Qor::usage_error &) {
    }
    return 0;
}
