#include "core/demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Qor::Debug {

std::string demangle(const std::string &mangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : mangled;
}

std::string demangle(const std::type_info &type)
{
    const char *name = type.name();
    // The compiler marks types local to one unit with a leading '*'.
    if (*name == '*')
        ++name;
    return demangle(std::string(name));
}

} // namespace Qor::Debug
