#include "gl/predicate.h"

#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <array>
#include <utility>

namespace Qor::GL {

namespace {

constexpr std::array<std::pair<Predicate, const char *>, 8> names{{
    {NEVER, "NEVER"},
    {LESS, "LESS"},
    {EQUAL, "EQUAL"},
    {LEQUAL, "LEQUAL"},
    {GREATER, "GREATER"},
    {NOTEQUAL, "NOTEQUAL"},
    {GEQUAL, "GEQUAL"},
    {ALWAYS, "ALWAYS"},
}};

} // namespace

void operator<<(LexicalConverter &conv, Predicate predicate)
{
    for (const auto &[value, name] : names)
        if (value == predicate) {
            conv.result(name);
            return;
        }
    conv.result(format("Predicate(%#x)", static_cast<unsigned>(predicate)));
}

void operator>>(const LexicalConverter &conv, Predicate &predicate)
{
    const std::string &text = conv.get();
    for (const auto &[value, name] : names)
        if (text == name) {
            predicate = value;
            return;
        }
    throw lexical_error(format("conversion of '%s' to Predicate", text));
}

} // namespace Qor::GL
