// Xlib's macros clash with GoogleTest's names: GoogleTest comes first.
#include <gtest/gtest.h>

#include "gl/extensions/testing/glwindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace Qor::GL::Testing {

namespace {

// Creates the window in SetUp() rather than at construction, so it exists just while tests run and
// sees the environment that main() has prepared.
class GLEnvironment : public testing::Environment {
public:
    void SetUp() override { window_ = std::make_unique<GLWindow>(); }
    void TearDown() override { window_.reset(); }

private:
    std::unique_ptr<GLWindow> window_;
};

// Sets each "--env NAME=value" pair and ignores other arguments. The first '=' splits, so "A=b=c"
// sets A to "b=c", and "A=" sets an empty value, which get_env() treats like an unset one.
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
        // The final 1 lets the argument replace an inherited value.
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
}

} // namespace

} // namespace Qor::GL::Testing

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    Qor::GL::Testing::apply_env_arguments(argc, argv);
    // GoogleTest takes ownership of the environment object and deletes it.
    testing::AddGlobalTestEnvironment(new Qor::GL::Testing::GLEnvironment);
    return RUN_ALL_TESTS();
}
