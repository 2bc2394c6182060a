/*
 * Formats the text of a key_error from the key's type and its converted text.
 */
#include "core/key_error.h"

#include "core/demangle.h"
#include "strings/formatter.h"
#include "strings/utils.h"

namespace Qor {

std::string key_error::make_what(const std::type_info &key_type, const std::string &key_text)
{
    // Only std::string itself matches; character pointers take the other form.
    if (key_type == typeid(std::string))
        return format("\"%s\"", c_escape(key_text, true));
    return format("%s(%s)", Debug::demangle(key_type), key_text);
}

} // namespace Qor
