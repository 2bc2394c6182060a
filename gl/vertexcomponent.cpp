/*
 * Turns component names into numeric codes and moves base codes to other texture units or generic
 * attributes. The parser reports unknown text as an empty optional, which the conversion operator
 * turns into a lexical_error quoting that text. The two routes have different limits: text reaches
 * unit 7 and attribute 47, while make_indexed_component stops at 3 and 23.
 */
#include "gl/vertexcomponent.h"

#include "strings/formatter.h"
#include "strings/lexical_error.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace Qor::GL {

namespace {

// Generic attribute numbers whose codes still fit the byte a format stores.
constexpr unsigned max_attribute_in_text = 47;

bool is_digit_in(char c, char low, char high)
{
    return c >= low && c <= high;
}

// Takes digits alone, so a sign or space fails; leading zeros are accepted, so "007" gives 7.
std::optional<unsigned> parse_small_number(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!is_digit_in(c, '0', '9'))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so value is at most 47 before the next multiplication and a
        // long digit string cannot wrap around to a small number.
        if (value > max_attribute_in_text)
            return std::nullopt;
    }
    return value;
}

std::optional<int> parse_component(std::string_view text)
{
    // The code is the number of values minus 1, so '2' gives 1, which is VERTEX2.
    if (text.size() == 7 && text.starts_with("VERTEX") && is_digit_in(text[6], '2', '4'))
        return text[6] - '1';
    if (text == "NORMAL3")
        return NORMAL3;
    if (text == "COLOR3_FLOAT")
        return COLOR3_FLOAT;
    if (text == "COLOR4_FLOAT")
        return COLOR4_FLOAT;
    if (text == "COLOR4_UBYTE")
        return COLOR4_UBYTE;
    if (text == "TANGENT3")
        return TANGENT3;
    if (text == "BINORMAL3")
        return BINORMAL3;
    // Guards the indexing of text[8] and the substr(8) below; the shortest names still to come,
    // such as TEXCOORD1, have nine characters.
    if (text.size() <= 8)
        return std::nullopt;
    if (text.starts_with("TEXCOORD") && is_digit_in(text[8], '1', '4')) {
        const int values = text[8] - '0';
        if (text.size() == 9)
            return TEXCOORD1 + values - 1;
        // TEXCOORD2_1 gives (8 + 1) * 4 + 2 - 1 = 37.
        if (text.size() == 11 && text[9] == '_' && is_digit_in(text[10], '0', '7'))
            return (8 + (text[10] - '0')) * 4 + values - 1;
        return std::nullopt;
    }
    if (text.starts_with("ATTRIB") && is_digit_in(text[6], '1', '4') && text[7] == '_') {
        const int values = text[6] - '0';
        // ATTRIB4_47 gives (16 + 47) * 4 + 4 - 1 = 255, the largest code a byte holds.
        if (const auto index = parse_small_number(text.substr(8)))
            return (16 + static_cast<int>(*index)) * 4 + values - 1;
    }
    return std::nullopt;
}

} // namespace

VertexComponent make_indexed_component(VertexComponent base, unsigned index)
{
    unsigned max_index;
    // Accepts base codes alone: one already moved to another unit, such as 37, is an invalid
    // argument.
    if (base >= TEXCOORD1 && base <= TEXCOORD4)
        max_index = 3;
    else if (base >= ATTRIB1 && base <= ATTRIB4)
        max_index = 23;
    else
        throw std::invalid_argument("make_indexed_component");
    if (index > max_index)
        throw std::out_of_range("make_indexed_component");
    // The semantic sits above the two size bits, so one index step adds 4: TEXCOORD2 with index 3
    // is 33 + 12 = 45.
    return static_cast<VertexComponent>(base + 4 * index);
}

void operator>>(const LexicalConverter &conv, VertexComponent &component)
{
    const std::string &text = conv.get();
    const auto code = parse_component(text);
    if (!code)
        throw lexical_error(format("conversion of '%s' to VertexComponent", text));
    component = static_cast<VertexComponent>(*code);
}

} // namespace Qor::GL
