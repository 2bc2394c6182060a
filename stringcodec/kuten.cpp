/*
 * Looks up JIS X 0208 both ways: by index from a position, by binary search from a code point.
 */
#include "stringcodec/kuten.h"

#include "stringcodec/jisx0208table.h"

#include <algorithm>
#include <iterator>

namespace Qor::StringCodec {

unichar jisx0208_to_ucs(Kuten position)
{
    using namespace JisX0208Table;
    if (position.ku < 1 || position.ku > rows || position.ten < 1 || position.ten > cells)
        return -1;
    // Rows lie end to end: with 94 cells, {4, 2} is index 3 * 94 + 1 = 283.
    return to_ucs[(position.ku - 1) * cells + (position.ten - 1)];
}

Kuten ucs_to_jisx0208(unichar c)
{
    using namespace JisX0208Table;
    if (c < 0 || c > 0xFFFF)
        return {};
    const auto entry = std::lower_bound(
        std::begin(from_ucs), std::end(from_ucs), c,
        [](const ReverseEntry &entry, unichar value) { return entry.ucs < value; });
    // lower_bound stops at the first entry not below c, which may be a larger one.
    if (entry == std::end(from_ucs) || entry->ucs != c)
        return {};
    // The row is in the high byte: 0x0402 gives {4, 2}.
    return {static_cast<std::uint16_t>(entry->kuten >> 8),
            static_cast<std::uint16_t>(entry->kuten & 0xFF)};
}

} // namespace Qor::StringCodec
