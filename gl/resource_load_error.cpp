/*
 * Composes the message of a failed load from the resource's name and its cause.
 */
#include "gl/resource_load_error.h"

#include "core/demangle.h"
#include "strings/formatter.h"

#include <typeinfo>

namespace Qor::GL {

resource_load_error::resource_load_error(const std::string &name, const std::string &reason)
    : std::runtime_error(format("%s: %s", name, reason))
{}

// typeid on the reference yields the thrown object's own type, not std::exception.
resource_load_error::resource_load_error(const std::string &name, const std::exception &cause)
    : std::runtime_error(format("%s: %s: %s", name, Debug::demangle(typeid(cause)), cause.what()))
{}

} // namespace Qor::GL
