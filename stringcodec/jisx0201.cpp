/*
 * Converts by range tests instead of a table, encoder and decoder sharing the same constants.
 */
#include "stringcodec/jisx0201.h"

#include "stringcodec/onebyte.h"

#include <cstdint>

namespace Qor::StringCodec {

namespace {

constexpr unichar yen_sign = 0x00A5;
constexpr unichar overline = 0x203E;
// Half-width katakana U+FF61 to U+FF9F are the bytes 0xA1 to 0xDF.
constexpr unichar katakana_offset = 0xFEC0;
constexpr unichar first_katakana = 0xFF61;
constexpr unichar last_katakana = 0xFF9F;

} // namespace

// U+005C and U+007E are refused, since their bytes would read back as the yen sign and overline.
// U+FF61 becomes 0xFF61 - 0xFEC0 = 0xA1.
void JisX0201::Encoder::encode_char(unichar c, std::string &out)
{
    if (c == yen_sign)
        out += '\x5C';
    else if (c == overline)
        out += '\x7E';
    else if (c >= first_katakana && c <= last_katakana)
        out += static_cast<char>(c - katakana_offset);
    else if (static_cast<std::uint32_t>(c) < 0x80 && c != 0x5C && c != 0x7E)
        out += static_cast<char>(c);
    else
        fail(c, "JIS X 0201", out);
}

unichar JisX0201::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const int byte = take_byte(pos);
    if (byte == 0x5C)
        return yen_sign;
    if (byte == 0x7E)
        return overline;
    // Must follow the two tests above, or 0x5C and 0x7E would decode as ASCII.
    if (byte < 0x80)
        return byte;
    if (byte >= 0xA1 && byte <= 0xDF)
        return byte + katakana_offset;
    // Reached by 0x80 to 0xA0 and 0xE0 to 0xFF; pos is already past the byte, hence pos - 1.
    return fail(pos - 1, pos, "undefined JIS X 0201 character");
}

} // namespace Qor::StringCodec
