#ifndef QOR_STRINGCODEC_KUTEN_H_
#define QOR_STRINGCODEC_KUTEN_H_

#include "stringcodec/codec.h"

#include <cstdint>

namespace Qor::StringCodec {

// A position in JIS X 0208: row (ku) and cell (ten), each 1 to 94. In the 7-bit form a
// character is the two bytes ku + 0x20 and ten + 0x20.
struct Kuten {
    std::uint16_t ku = 0;
    std::uint16_t ten = 0;

    explicit operator bool() const { return ku != 0 && ten != 0; }
    bool operator==(const Kuten &) const = default;
};

// The code point at `position`: -1 when the row or cell lies outside 1 to 94, 0 when no
// character is assigned there.
unichar jisx0208_to_ucs(Kuten position);

// The position of `c`, or an empty Kuten when JIS X 0208 does not hold it.
Kuten ucs_to_jisx0208(unichar c);

} // namespace Qor::StringCodec

#endif
