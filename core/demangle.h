#ifndef QOR_CORE_DEMANGLE_H_
#define QOR_CORE_DEMANGLE_H_

#include <string>
#include <typeinfo>

namespace Qor::Debug {

// The readable form of a mangled name, or the name unchanged when it is not one.
std::string demangle(const std::string &mangled);

// The readable name of a type.
std::string demangle(const std::type_info &type);

} // namespace Qor::Debug

#endif
