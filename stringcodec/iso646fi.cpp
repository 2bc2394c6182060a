/*
 * Converts between code points and seven-bit bytes, with one pair table read in both directions,
 * so encoder and decoder can't drift apart.
 */
#include "stringcodec/iso646fi.h"

#include "stringcodec/onebyte.h"
#include "stringcodec/translate.h"

namespace Qor::StringCodec {

namespace {

constexpr CharPair finnish_pairs[] = {
    {0x00C4, 0x5B}, {0x00C5, 0x5D}, {0x00D6, 0x5C}, {0x00DC, 0x5E}, {0x00E4, 0x7B},
    {0x00E5, 0x7D}, {0x00E9, 0x60}, {0x00F6, 0x7C}, {0x00FC, 0x7E},
};

} // namespace

void Iso646Fi::Encoder::encode_char(unichar c, std::string &out)
{
    const int byte = translate(finnish_pairs, c, Direction::TO_BYTE);
    // The unsigned cast rejects -1 too: '[' (0x5B) gives -1 because that byte means U+00C4.
    if (static_cast<unsigned>(byte) < 0x80)
        out += static_cast<char>(byte);
    else
        fail(c, "ISO-646-FI", out);
}

unichar Iso646Fi::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const int byte = take_byte(pos);
    // Needed before translate, which would pass 0x80 through unchanged.
    if (byte >= 0x80)
        return fail(pos - 1, pos, "undefined ISO-646-FI character");
    return translate(finnish_pairs, byte, Direction::TO_CODE);
}

} // namespace Qor::StringCodec
