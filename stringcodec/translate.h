#ifndef QOR_STRINGCODEC_TRANSLATE_H_
#define QOR_STRINGCODEC_TRANSLATE_H_

#include <span>

namespace Qor::StringCodec {

// One character that an 8-bit codec keeps at another byte than its code point.
struct CharPair {
    int code;
    int byte;
};

enum class Direction { TO_BYTE, TO_CODE };

// Looks `value` up in `pairs`, walking them in order: the pair that holds it on the side it
// comes from gives the other side; a pair that holds it on the other side gives -1 (the value
// is taken by another character); no match leaves the value as it is.
int translate(std::span<const CharPair> pairs, int value, Direction direction);

} // namespace Qor::StringCodec

#endif
