#ifndef QOR_GL_ENUMTEXT_H_
#define QOR_GL_ENUMTEXT_H_

#include "strings/formatter.h"
#include "strings/lexical_error.h"
#include "strings/lexicalconverter.h"

#include <span>
#include <string>
#include <string_view>

namespace Qor::GL {

// One member of an enumeration and its text form.
template <typename E>
struct EnumText {
    const char *text;
    E value;
};

// The member whose text form is the converter's whole text; lexical_error
// "conversion of '<text>' to <type_name>" for any other text.
template <typename E>
E parse_enum_text(const LexicalConverter &conv, std::span<const EnumText<E>> table,
                  const char *type_name)
{
    const std::string &text = conv.get();
    for (const EnumText<E> &entry : table)
        if (text == entry.text)
            return entry.value;
    throw lexical_error(format("conversion of '%s' to %s", text, type_name));
}

} // namespace Qor::GL

#endif
