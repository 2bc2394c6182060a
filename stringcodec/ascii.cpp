/*
 * Passes values below 0x80 through unchanged in both directions and hands the others to the base
 * classes' fail, which in a transliterating encoder calls back into transliterate here.
 */
#include "stringcodec/ascii.h"

#include "stringcodec/onebyte.h"

#include <cstdint>

namespace Qor::StringCodec {

namespace {

// Stand-ins for U+00C0 to U+00FF.
constexpr const char *latin1_letters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "T", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "t", "y",
};

} // namespace

void Ascii::Encoder::encode_char(unichar c, std::string &out)
{
    // The unsigned cast turns a negative value such as -1 into 0xFFFFFFFF, so it fails like any
    // other large value.
    if (static_cast<std::uint32_t>(c) < 0x80)
        out += static_cast<char>(c);
    else
        fail(c, "ASCII", out);
}

void Ascii::Encoder::transliterate(unichar c, std::string &out)
{
    if (c >= 0xC0 && c <= 0xFF)
        out += latin1_letters[c - 0xC0];
    else
        out += '?';
}

unichar Ascii::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const int byte = take_byte(pos);
    if (byte < 0x80)
        return byte;
    // take_byte has already moved pos on, so the range from pos - 1 to pos holds just the refused
    // byte.
    return fail(pos - 1, pos, "undefined ASCII character");
}

} // namespace Qor::StringCodec
