#include "stringcodec/utf8.h"

#include "stringcodec/unicode.h"

#include <cstdint>

namespace Qor::StringCodec {

namespace {

constexpr const char *name = "UTF-8";

struct Lead {
    int length;
    std::uint32_t payload_mask;
};

// The sequence length a lead byte (0xC0 and up) announces, and its payload bits.
Lead lead_of(unsigned char byte)
{
    if (byte < 0xE0)
        return {2, 0x1F};
    if (byte < 0xF0)
        return {3, 0x0F};
    if (byte < 0xF8)
        return {4, 0x07};
    if (byte < 0xFC)
        return {5, 0x03};
    if (byte < 0xFE)
        return {6, 0x01};
    return {byte == 0xFE ? 7 : 8, 0};
}

// Values below this need fewer bytes than a sequence of the given length (2 to 8); eight
// bytes never hold a shortest form.
bool denormalized(std::uint32_t value, int length)
{
    if (length == 8)
        return true;
    return value < (std::uint32_t{1} << (5 * length - 4));
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

void Utf8::Encoder::encode_char(unichar c, std::string &out)
{
    if (!is_valid_code_point(c)) {
        fail(c, name, out);
        return;
    }
    auto value = static_cast<std::uint32_t>(c);
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

void Utf8::Encoder::encode(const ustring &in, std::string &out)
{
    out.reserve(out.size() + in.size());
    for (unichar c : in) {
        if (static_cast<std::uint32_t>(c) < 0x80)
            out += static_cast<char>(c);
        else
            Utf8::Encoder::encode_char(c, out);
    }
}

void Utf8::Encoder::transliterate(unichar, std::string &out)
{
    out += "\xEF\xBF\xBD";
}

unichar Utf8::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const auto first = pos;
    const auto lead = static_cast<unsigned char>(*pos++);
    if (lead < 0x80)
        return lead;
    if (lead < 0xC0)
        return fail(first, pos, "stray UTF-8 head byte");

    const auto [length, mask] = lead_of(lead);
    std::uint32_t value = lead & mask;
    for (int i = 1; i < length; ++i) {
        if (pos == in.end() || !is_continuation(static_cast<unsigned char>(*pos)))
            return fail(first, pos, "incomplete UTF-8 character");
        value = (value << 6) | (static_cast<unsigned char>(*pos++) & 0x3F);
    }
    if (denormalized(value, length))
        return fail(first, pos, "denormalized UTF-8 sequence");
    if (!is_valid_code_point(static_cast<unichar>(value)))
        return fail(first, pos, "undefined UTF-8 character");
    return static_cast<unichar>(value);
}

void Utf8::Decoder::decode(const std::string &in, ustring &out)
{
    out.reserve(out.size() + in.size());
    for (auto pos = in.begin(); pos != in.end();) {
        if (static_cast<unsigned char>(*pos) < 0x80) {
            out += static_cast<unsigned char>(*pos++);
            continue;
        }
        unichar c = Utf8::Decoder::decode_char(in, pos);
        if (c != -1)
            out += c;
    }
}

} // namespace Qor::StringCodec
