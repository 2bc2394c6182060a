// Xlib's macros clash with GoogleTest's names: GoogleTest comes first.
#include <gtest/gtest.h>

#include "gl/extensions/testing/glenvironment.h"

#include "graphics/display.h"
#include "graphics/glcontext.h"
#include "graphics/window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

// Mesa keeps allocations for the life of the process that are not ours to free. The leak
// checker recognises them by the library they come from, which needs the driver still loaded
// at exit (see keep_driver_loaded). A draw also leaves blocks that the sanitizer runtime
// allocated for itself, with only its own frames on the stack.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libubsan.so\n"
           ;
}

// The leak checker walks every thread's thread-local storage, and the driver's can be gone
// under it while it does (the walk then crashes the check at exit). What the driver and the
// dynamic loader keep only from there is theirs (see the suppressions).
extern "C" const char *__lsan_default_options()
{
    return "use_tls=0";
}

namespace Qor::GL::Testing {

bool is_core_context_requested()
{
    return get_env("QOR_TEST_GL_PROFILE") != "compatibility";
}

std::string get_env(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    return value ? value : "";
}

namespace {

// Closing the display unloads the driver, and the leak checker at exit then sees its
// allocations without a library name. Pinned, they keep it.
void keep_driver_loaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *) -> int {
            const std::string_view name = info->dlpi_name;
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libGLX_mesa.so") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

class GLEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        Graphics::GLOptions options;
        if (is_core_context_requested()) {
            // A core profile needs a version to ask for; the driver gives its newest.
            options.core_profile = true;
            options.gl_version_major = 3;
            options.gl_version_minor = 2;
        }
        display_ = std::make_unique<Graphics::Display>();
        window_ = std::make_unique<Graphics::Window>(*display_, 64, 64, false);
        context_ = std::make_unique<Graphics::GLContext>(*window_, options);
        keep_driver_loaded();
    }

    void TearDown() override
    {
        context_.reset();
        window_.reset();
        display_.reset();
    }

private:
    std::unique_ptr<Graphics::Display> display_;
    std::unique_ptr<Graphics::Window> window_;
    std::unique_ptr<Graphics::GLContext> context_;
};

void apply_env_arguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--env") != 0)
            continue;
        if (i + 1 >= argc)
            throw std::invalid_argument("--env needs NAME=value");
        const std::string setting = argv[++i];
        const auto equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw std::invalid_argument("--env needs NAME=value, not " + setting);
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
}

} // namespace

} // namespace Qor::GL::Testing

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Qor::GL::Testing::apply_env_arguments(argc, argv);
    testing::AddGlobalTestEnvironment(new Qor::GL::Testing::GLEnvironment);
    return RUN_ALL_TESTS();
}
