/*
 * Converts between code points and byte pairs by way of a Kuten, leaving the table lookups to the
 * kuten functions and handling the byte offset and bad input here.
 */
#include "stringcodec/jisx0208.h"

#include "stringcodec/kuten.h"

#include <cstdint>

namespace Qor::StringCodec {

namespace {

constexpr int byte_offset = 0x20;

} // namespace

void JisX0208::Encoder::encode_char(unichar c, std::string &out)
{
    const Kuten position = ucs_to_jisx0208(c);
    if (!position) {
        fail(c, "JIS X 0208", out);
        return;
    }
    append_both(static_cast<char>(position.ku + byte_offset),
                static_cast<char>(position.ten + byte_offset), out);
}

void JisX0208::Encoder::transliterate(unichar, std::string &out)
{
    // The bytes 0x21 and 0x29: 1 + 0x20 and 9 + 0x20.
    out += "!)";
}

unichar JisX0208::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const auto first = pos++;
    if (pos == in.end())
        return fail(first, pos, "incomplete JIS X 0208 character");
    // Both bytes are consumed before the checks, so a bad pair is passed over whole.
    ++pos;
    // A byte below 0x20 wraps: 0x0A - 0x20 becomes 0xFFEA, which the lookup rejects as out of
    // range.
    const Kuten position{
        static_cast<std::uint16_t>(static_cast<unsigned char>(first[0]) - byte_offset),
        static_cast<std::uint16_t>(static_cast<unsigned char>(first[1]) - byte_offset)};
    const unichar c = jisx0208_to_ucs(position);
    if (c == -1)
        return fail(first, pos, "invalid JIS X 0208 ku-ten");
    if (c == 0)
        return fail(first, pos, "undefined JIS X 0208 character");
    return c;
}

} // namespace Qor::StringCodec
