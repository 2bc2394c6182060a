// The show's command line from outside (words separated by NUL bytes): every refusal is a
// usage_error, or std::invalid_argument for a malformed size.

#include "core/usage_error.h"
#include "demoscene/launcherbase.h"
#include "graphics/videomode.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words{"glimmerway"};
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\0', begin);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    std::vector<const char *> argv;
    for (const std::string &word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    try {
        const Qor::DemoScene::LauncherBase::Options options(Qor::Graphics::VideoMode(1920, 1080),
                                                             static_cast<int>(words.size()),
                                                             argv.data());
    } catch (const Qor::usage_error &) {
    } catch (const std::invalid_argument &) {
    }
    return 0;
}
