/*
 * Converts through one table of eight exceptions; values on neither side of it pass through
 * unchanged.
 */
#include "stringcodec/iso885915.h"

#include "stringcodec/onebyte.h"
#include "stringcodec/translate.h"

#include <cstdint>

namespace Qor::StringCodec {

namespace {

constexpr CharPair latin9_pairs[] = {
    {0x0152, 0xBC}, {0x0153, 0xBD}, {0x0160, 0xA6}, {0x0161, 0xA8},
    {0x0178, 0xBE}, {0x017D, 0xB4}, {0x017E, 0xB8}, {0x20AC, 0xA4},
};

} // namespace

void Iso885915::Encoder::encode_char(unichar c, std::string &out)
{
    const int byte = translate(latin9_pairs, c, Direction::TO_BYTE);
    // U+00A4 gives -1, its byte being the euro sign's, and the unsigned cast makes that fail here.
    if (static_cast<unsigned>(byte) <= 0xFF)
        out += static_cast<char>(byte);
    else
        fail(c, "ISO-8859-15", out);
}

unichar Iso885915::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    // No code in the table fits in a byte, so -1 can't come back and every byte decodes.
    return translate(latin9_pairs, take_byte(pos), Direction::TO_CODE);
}

} // namespace Qor::StringCodec
