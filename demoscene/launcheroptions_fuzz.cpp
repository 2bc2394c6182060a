// The show's command line from outside (words separated by NUL bytes): every refusal is a
// usage_error.

#include "core/testargs.h"
#include "core/usage_error.h"
#include "demoscene/launcherbase.h"
#include "graphics/videomode.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Qor::Testing::TestArgs args("glimmerway",
                                std::string_view(reinterpret_cast<const char *>(data), size));
    try {
        const Qor::DemoScene::LauncherBase::Options options(Qor::Graphics::VideoMode(1920, 1080),
                                                            args.argc(), args.argv());
    } catch (const Qor::usage_error &) {
    }
    return 0;
}
