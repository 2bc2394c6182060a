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

} // namespace Qor::StringCodec

#endif
