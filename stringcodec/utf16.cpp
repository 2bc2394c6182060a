/*
 * Turns code points into 16-bit units and back, in either byte order. An encoder writes a byte
 * order mark ahead of the first character it accepts, then one unit up to U+FFFF or a surrogate
 * pair above that. A decoder without a chosen order lets the first unit it reads settle the order
 * and keeps it for later calls. Refused characters and broken bytes go to fail, where the error
 * mode decides what comes out.
 */
#include "stringcodec/utf16.h"

#include "stringcodec/unicode.h"

#include <cstddef>

namespace Qor::StringCodec {

namespace {

constexpr unsigned byte_order_mark = 0xFEFF;
constexpr unsigned swapped_byte_order_mark = 0xFFFE;
constexpr unichar replacement_character = 0xFFFD;

bool is_lead_surrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_trail_surrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// AUTO is resolved here, so put_unit only has to tell LITTLE from the rest.
Utf16::Encoder::Encoder(ErrorMode mode, Endian endian)
    : Codec::Encoder(mode)
    , endian_(endian == AUTO ? BIG : endian)
{}

void Utf16::Encoder::put_unit(unsigned unit, std::string &out)
{
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    if (endian_ == LITTLE)
        append_both(low, high, out);
    else
        append_both(high, low, out);
}

// The mark and the units go in whole or not at all, and the mark is taken as written once they
// are in.
void Utf16::Encoder::encode_char(unichar c, std::string &out)
{
    if (!is_valid_code_point(c)) {
        fail(c, "UTF-16", out);
        return;
    }
    const auto value = static_cast<unsigned>(c);
    // Most characters are one unit, after the mark.
    if (value < 0x10000 && !mark_pending_)
        put_unit(value, out);
    else
        put_units(value, out);
}

void Utf16::Encoder::put_units(unsigned value, std::string &out)
{
    const std::size_t size = out.size();
    try {
        if (mark_pending_)
            put_unit(byte_order_mark, out);
        if (value < 0x10000) {
            put_unit(value, out);
        } else {
            // U+1F600 less 0x10000 is 0xF600, whose bits above the low ten, 0x3D, give D83D. The
            // low ten bits, 0x200, give DE00; subtracting 0x10000 would not change them.
            put_unit(0xD800 + ((value - 0x10000) >> 10), out);
            put_unit(0xDC00 + (value & 0x3FF), out);
        }
    } catch (...) {
        // This also removes a mark written just now. mark_pending_ is still true then, so the next
        // character writes it again.
        out.resize(size);
        throw;
    }
    mark_pending_ = false;
}

void Utf16::Encoder::transliterate(unichar, std::string &out)
{
    // U+FFFD is itself valid, so this does not end in fail again, and encode_char puts a pending
    // mark first.
    encode_char(replacement_character, out);
}

Utf16::Decoder::Decoder(ErrorMode mode, Endian endian)
    : Codec::Decoder(mode)
    , endian_(endian)
{}

int Utf16::Decoder::read_unit(const std::string &in, std::string::const_iterator &pos,
                              std::string::const_iterator start) const
{
    // The caller must have checked that pos is not at the end.
    const auto first = static_cast<unsigned char>(*pos++);
    if (pos == in.end())
        return fail(start, pos, "incomplete UTF-16 character");
    const auto second = static_cast<unsigned char>(*pos++);
    // AUTO reads big-endian here, so the bytes FF FE show up as the swapped mark.
    return endian_ == LITTLE ? first | second << 8 : first << 8 | second;
}

unichar Utf16::Decoder::decode_char(const std::string &in, std::string::const_iterator &pos)
{
    if (pos == in.end())
        return -1;
    const auto start = pos;
    int unit = read_unit(in, pos, start);
    if (unit == -1)
        return -1;
    if (endian_ == AUTO) {
        // The first whole unit settles the order even if it is no mark; it is then decoded as
        // text.
        endian_ = unit == static_cast<int>(swapped_byte_order_mark) ? LITTLE : BIG;
        if (unit == static_cast<int>(swapped_byte_order_mark) ||
            unit == static_cast<int>(byte_order_mark)) {
            if (pos == in.end())
                return -1;
            unit = read_unit(in, pos, start);
            if (unit == -1)
                return -1;
        }
    }

    const auto lead = static_cast<unsigned>(unit);
    if (is_lead_surrogate(lead)) {
        // start may lie before a mark, so the lead's own two bytes are found by stepping back from
        // pos.
        const auto lead_bytes = pos - 2;
        const auto after_lead = pos;
        if (pos == in.end())
            return fail(lead_bytes, after_lead, "incomplete UTF-16 surrogate pair");
        const int trail = read_unit(in, pos, start);
        if (trail == -1) {
            // Only the lead is given up; what follows it is read again by the next call.
            pos = after_lead;
            return -1;
        }
        // A replacement character from read_unit ends up here too, as it is no trail surrogate.
        if (!is_trail_surrogate(static_cast<unsigned>(trail))) {
            pos = after_lead;
            return fail(lead_bytes, after_lead, "incomplete UTF-16 surrogate pair");
        }
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
        return 0x10000 + ((lead & 0x3FF) << 10) + (static_cast<unsigned>(trail) & 0x3FF);
    }
    if (is_trail_surrogate(lead))
        return fail(pos - 2, pos, "stray UTF-16 trail surrogate");
    return unit;
}

const char *Utf16::get_name() const
{
    switch (endian_) {
    case BIG:
        return "UTF-16-BE";
    case LITTLE:
        return "UTF-16-LE";
    default:
        return "UTF-16";
    }
}

std::unique_ptr<Codec::Encoder> Utf16::create_encoder(ErrorMode mode) const
{
    return std::make_unique<Encoder>(choose(mode), endian_);
}

std::unique_ptr<Codec::Decoder> Utf16::create_decoder(ErrorMode mode) const
{
    return std::make_unique<Decoder>(choose(mode), endian_);
}

} // namespace Qor::StringCodec
