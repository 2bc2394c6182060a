#ifndef QOR_STRINGCODEC_UNICODE_H_
#define QOR_STRINGCODEC_UNICODE_H_

#include "stringcodec/codec.h"

#include <cstdint>

namespace Qor::StringCodec {

constexpr bool is_surrogate(std::uint32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

// Whether the Unicode transformation formats carry `c`: no surrogate, nothing above U+10FFFF
// (negative values included) and no code point ending in FFFE or FFFF, the non-characters that
// a byte-swapped byte order mark could turn into.
constexpr bool is_valid_code_point(unichar c)
{
    auto value = static_cast<std::uint32_t>(c);
    return value <= 0x10FFFF && !is_surrogate(value) && (value & 0xFFFE) != 0xFFFE;
}

// The length of the UTF-8 sequence a lead byte (0xC0 and up) starts, counting the obsolete
// forms of five to eight bytes.
constexpr int utf8_sequence_length(unsigned char lead)
{
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return lead == 0xFE ? 7 : 8;
}

} // namespace Qor::StringCodec

#endif
