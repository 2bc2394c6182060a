/*
 * Converts one value by a linear walk in which the first pair that matches either side decides.
 */
#include "stringcodec/translate.h"

namespace Qor::StringCodec {

int translate(std::span<const CharPair> pairs, int value, Direction direction)
{
    const bool to_byte = direction == Direction::TO_BYTE;
    for (const CharPair &pair : pairs) {
        const int from = to_byte ? pair.code : pair.byte;
        const int to = to_byte ? pair.byte : pair.code;
        if (from == value)
            return to;
        // With {0x20AC, 0xA4}, U+00A4 gives -1 to byte; passing it through would write the euro
        // sign.
        if (to == value)
            return -1;
    }
    return value;
}

} // namespace Qor::StringCodec
