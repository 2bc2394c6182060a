/*
 * Converts between characters and Windows-1252 bytes, one at a time. Both directions first ask
 * is_latin1_byte whether character and byte have the same value, and otherwise use high_controls:
 * the decoder indexes it by byte, the encoder searches it for the character. What has no mapping
 * goes to fail.
 */
#include "stringcodec/windows1252.h"

#include "stringcodec/onebyte.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Qor::StringCodec {

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where none is defined.
constexpr std::uint16_t high_controls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool is_latin1_byte(std::uint32_t value)
{
    return value < 0x80 || (value >= 0xA0 && value <= 0xFF);
}

} // namespace

void Windows1252::Encoder::encode_char(unichar c, std::string &out)
{
    if (is_latin1_byte(static_cast<std::uint32_t>(c))) {
        out += static_cast<char>(c);
        return;
    }
    // The zero entries cannot match, since character 0 was written above. U+20AC is entry 0 and
    // gives byte 0x80; U+0178 is entry 31 and gives 0x9F.
    const auto *entry = std::find(std::begin(high_controls), std::end(high_controls), c);
    if (entry != std::end(high_controls))
        out += static_cast<char>(0x80 + (entry - std::begin(high_controls)));
    else
        fail(c, "Windows-1252", out);
}

unichar Windows1252::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const int byte = take_byte(pos);
    if (is_latin1_byte(byte))
        return byte;
    // Of the byte values only 0x80 to 0x9F get here, so the index stays within 0 to 31.
    if (unichar c = high_controls[byte - 0x80])
        return c;
    return fail(pos - 1, pos, "undefined Windows-1252 character");
}

} // namespace Qor::StringCodec
