/*
 * Reads the test settings from the process environment.
 */
#include "gl/extensions/testing/glenvironment.h"

#include <cstdlib>

namespace Qor::GL::Testing {

bool is_core_context_requested()
{
    // Anything but the exact word "compatibility", including no value, means core.
    return get_env("QOR_TEST_GL_PROFILE") != "compatibility";
}

std::string get_env(const std::string &name)
{
    const char *value = std::getenv(name.c_str());
    return value ? value : "";
}

} // namespace Qor::GL::Testing
