/*
 * Converts the depth and stencil comparison functions to and from their upper-case names. Both
 * directions search one table, so an entry there serves printing and parsing alike.
 */
#include "gl/predicate.h"

#include "gl/enumtext.h"

#include <array>

namespace Qor::GL {

namespace {

constexpr std::array<EnumText<Predicate>, 8> names{{
    {"NEVER", NEVER},
    {"LESS", LESS},
    {"EQUAL", EQUAL},
    {"LEQUAL", LEQUAL},
    {"GREATER", GREATER},
    {"NOTEQUAL", NOTEQUAL},
    {"GEQUAL", GEQUAL},
    {"ALWAYS", ALWAYS},
}};

} // namespace

void operator<<(LexicalConverter &conv, Predicate predicate)
{
    for (const auto &entry : names)
        if (entry.value == predicate) {
            conv.result(entry.text);
            return;
        }
    // Reached for a value outside the table: 0x208 gives "Predicate(0x208)".
    conv.result(format("Predicate(%#x)", static_cast<unsigned>(predicate)));
}

void operator>>(const LexicalConverter &conv, Predicate &predicate)
{
    predicate = parse_enum_text<Predicate>(conv, names, "Predicate");
}

} // namespace Qor::GL
