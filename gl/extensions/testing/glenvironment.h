#ifndef QOR_GL_EXTENSIONS_TESTING_GLENVIRONMENT_H_
#define QOR_GL_EXTENSIONS_TESTING_GLENVIRONMENT_H_

#include <string>

namespace Qor::GL::Testing {

// The GL test main runs the tests of a binary with a window and a GL context current. It takes
// "--env NAME=value" arguments, which it sets in the environment before creating the context,
// and QOR_TEST_GL_PROFILE "compatibility" asks for a compatibility context (default: core).
bool is_core_context_requested();

// The value of an environment variable, empty when it is not set.
std::string get_env(const std::string &name);

} // namespace Qor::GL::Testing

#endif
