/*
 * Writes code points as one to four bytes of UTF-8 and reads them back. Whole strings take a short
 * path for ASCII and hand other characters to the single-character functions. Decoding first tries
 * the inline decode_valid; only bytes that it refuses are walked again, to find out which error to
 * report and how far to move on. The error mode behind fail then decides whether to throw, skip or
 * replace.
 */
#include "stringcodec/utf8.h"

#include "stringcodec/unicode.h"

#include <cstddef>
#include <cstdint>

namespace Qor::StringCodec {

namespace {

constexpr const char *name = "UTF-8";

// The value bits of a lead byte that starts a sequence of the given length.
std::uint32_t payload_mask(int length)
{
    // Two bytes leave 0x1F and four leave 0x07. From seven on the lead has no value bits, and for
    // eight the shift count would be negative.
    return length >= 7 ? 0 : (std::uint32_t{1} << (7 - length)) - 1;
}

// Whether `value` fits into fewer bytes than the sequence of `length` (2 to 8) that held it;
// eight bytes never hold a shortest form.
bool denormalized(std::uint32_t value, int length)
{
    // The formula below would shift a 32-bit value by 36 here.
    if (length == 8)
        return true;
    // Three bytes start at 1 << 11, or 0x800, and four at 1 << 16, or 0x10000. For two the formula
    // gives only 0x40, hence the separate test against 0x80.
    return value < 0x80 || value < (std::uint32_t{1} << (5 * length - 4));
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
        return;
    }
    // The bytes of a character go in whole or not at all.
    const std::size_t size = out.size();
    try {
        if (value < 0x800) {
            // U+00E9 gives C3 from its upper bits, 3, and A9 from its low six, 0x29.
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            out += static_cast<char>(0xE0 | (value >> 12));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            // U+1F600 splits into 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
            out += static_cast<char>(0xF0 | (value >> 18));
            out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    } catch (...) {
        // An append can fail while the string grows, after earlier bytes of the character went in.
        out.resize(size);
        throw;
    }
}

void Utf8::Encoder::encode(const ustring &in, std::string &out)
{
    // One byte per character is the least that valid text needs; longer characters may still make
    // the string grow.
    out.reserve(out.size() + in.size());
    for (unichar c : in) {
        // The cast turns negative values into large ones, so they reach encode_char and are
        // refused there.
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
    // Taking the address needs a byte at pos, so the end has to be ruled out first.
    const char *const start = &*pos;
    const char *next = start;
    const unichar valid = decode_valid(next, start + (in.end() - pos));
    if (valid != -1) {
        pos += next - start;
        return valid;
    }
    // Read again what decode_valid refuses, to say why.
    const auto first = pos;
    const auto lead = static_cast<unsigned char>(*pos++);
    // ASCII was accepted above, so this is a byte from 0x80 to 0xBF. It is already consumed, so
    // the next call starts after it.
    if (lead < 0xC0)
        return fail(first, pos, "stray UTF-8 head byte");

    const int length = utf8_sequence_length(lead);
    std::uint32_t value = lead & payload_mask(length);
    for (int i = 1; i < length; ++i) {
        // The byte that breaks the sequence is not consumed: after C3 28, the next call reads 28
        // as an opening parenthesis.
        if (pos == in.end() || !is_continuation(static_cast<unsigned char>(*pos)))
            return fail(first, pos, "incomplete UTF-8 character");
        value = (value << 6) | (static_cast<unsigned char>(*pos++) & 0x3F);
    }
    if (denormalized(value, length))
        return fail(first, pos, "denormalized UTF-8 sequence");
    // Sequences of five to seven bytes that pass the length test hold at least 0x200000, so they
    // are refused here.
    if (!is_valid_code_point(static_cast<unichar>(value)))
        return fail(first, pos, "undefined UTF-8 character");
    return static_cast<unichar>(value);
}

void Utf8::Decoder::decode(const std::string &in, ustring &out)
{
    // Never more code points than bytes: write into room made beforehand, then trim.
    const std::size_t start = out.size();
    out.resize(start + in.size());
    unichar *next = out.data() + start;
    for (auto pos = in.begin(); pos != in.end();) {
        const auto byte = static_cast<unsigned char>(*pos);
        if (byte < 0x80) {
            *next++ = byte;
            ++pos;
            continue;
        }
        try {
            const unichar c = Utf8::Decoder::decode_char(in, pos);
            // With errors ignored, -1 stands for a skipped sequence and takes no room.
            if (c != -1)
                *next++ = c;
        } catch (...) {
            // Cuts off the unused room, so the caller keeps what was decoded before the error.
            out.resize(next - out.data());
            throw;
        }
    }
    out.resize(next - out.data());
}

} // namespace Qor::StringCodec
