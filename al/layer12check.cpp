#include "al/layer12check.h"

#include <array>
#include <cstdint>

#include <algorithm>

namespace Qor::AL {
namespace {

using Outcome = Layer12Check::Outcome;

// The frames' checksum: CRC-16 with the polynomial 0x8005, most significant bit first.
constexpr unsigned crc_polynomial = 0x8005;

constexpr std::array<std::uint16_t, 256> crc_table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? crc << 1 ^ crc_polynomial : crc << 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

unsigned crc16(const unsigned char *data, unsigned bits, unsigned crc)
{
    for (; bits >= 8; bits -= 8)
        crc = (crc << 8 ^ crc_table[(crc >> 8 ^ *data++) & 0xFF]) & 0xFFFF;
    for (unsigned bit = 0; bit < bits; ++bit) {
        const unsigned in = *data >> (7 - bit) & 1;
        crc = (crc << 1 ^ ((in ^ crc >> 15) & 1 ? crc_polynomial : 0)) & 0xFFFF;
    }
    return crc;
}

// The fields of a frame header that decide how libmad reads the frame.
struct Header {
    explicit Header(const unsigned char *h)
        : protection(!(h[1] & 0x01))
        , lsf(!(h[1] & 0x08))
        , bitrate_index(h[2] >> 4)
        , samplerate_index(h[2] >> 2 & 3)
        , channels((h[3] >> 6) == 3 ? 1 : 2)
        , joint((h[3] >> 6) == 1)
        , mode_extension(h[3] >> 4 & 3)
        , crc(crc16(h + 2, 16, 0xFFFF))
        , crc_target(static_cast<unsigned>(h[4] << 8 | h[5]))
    {}
    bool protection;
    bool lsf;
    unsigned bitrate_index;
    unsigned samplerate_index;
    unsigned channels;
    bool joint;
    unsigned mode_extension;
    // Of the header's last two bytes, where the frame's checksum starts.
    unsigned crc;
    unsigned crc_target;
};

// The bits of a frame after its header and checksum, read as libmad does, never past the end.
class Bits {
public:
    Bits(const unsigned char *data, unsigned bytes)
        : data_(data)
        , size_(bytes * 8)
    {}

    bool has(unsigned n) const { return n <= size_ - position_; }
    unsigned position() const { return position_; }
    const unsigned char *data() const { return data_; }

    // Up to 16 bits, where has(n).
    unsigned read(unsigned n)
    {
        const unsigned char *at = data_ + position_ / 8;
        const unsigned shift = position_ % 8;
        unsigned window = at[0] << 16;
        if (shift + n > 8)
            window |= at[1] << 8;
        if (shift + n > 16)
            window |= at[2];
        position_ += n;
        return window >> (24 - shift - n) & ((1u << n) - 1);
    }

private:
    const unsigned char *data_;
    unsigned size_;
    unsigned position_ = 0;
};

Outcome check_layer1(const Header &header, Bits bits)
{
    const unsigned channels = header.channels;
    const unsigned bound = header.joint ? 4 + 4 * header.mode_extension : 32;
    if (header.protection) {
        const unsigned covered = 4 * (bound * channels + 32 - bound);
        if (!bits.has(covered))
            return Outcome::lost_sync;
        if (crc16(bits.data(), covered, header.crc) != header.crc_target)
            return Outcome::refused;
    }
    // Of one sample in each subband and channel coded, and of the scale factors.
    unsigned sample_bits = 0;
    unsigned scalefactors = 0;
    for (unsigned subband = 0; subband < 32; ++subband) {
        const bool shared = subband >= bound;
        for (unsigned channel = 0; channel < (shared ? 1 : channels); ++channel) {
            if (!bits.has(4))
                return Outcome::lost_sync;
            const unsigned allocation = bits.read(4);
            if (allocation == 15)
                return Outcome::refused;
            if (allocation != 0) {
                sample_bits += allocation + 1;
                scalefactors += shared ? channels : 1;
            }
        }
    }
    return bits.has(6 * scalefactors + 12 * sample_bits) ? Outcome::decodes : Outcome::lost_sync;
}

// A layer II subband's allocation: its width, and the bits of three samples for each value
// from 1 (ISO/IEC 11172-3 tables B.2 and B.4).
struct Allocation {
    unsigned width;
    std::array<unsigned char, 15> triple_bits;
};

constexpr std::array<Allocation, 8> allocations = {{
    {2, {5, 7, 48}},
    {2, {5, 7, 10}},
    {3, {5, 7, 10, 12, 15, 18, 21}},
    {3, {5, 7, 9, 10, 12, 15, 48}},
    {4, {5, 7, 9, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42}},
    {4, {5, 7, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}},
    {4, {5, 7, 9, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 48}},
    {4, {5, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48}},
}};

// The allocation of each coded subband, for the rates and bit rates a table is chosen by.
struct SubbandTable {
    unsigned limit;
    std::array<unsigned char, 30> allocation;
};

constexpr std::array<SubbandTable, 5> subband_tables = {{
    {27, {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0}},
    {30,
     {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}},
    {8, {5, 5, 2, 2, 2, 2, 2, 2}},
    {12, {5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    // The lower sample rates of MPEG-2 (ISO/IEC 13818-3 table B.1).
    {30,
     {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
}};

constexpr std::array<unsigned, 15> layer2_kbits = {0,   32,  48,  56,  64,  80,  96, 112,
                                                   128, 160, 192, 224, 256, 320, 384};

enum : unsigned { rate_44100, rate_48000, rate_32000 };

// The subband table of a layer II frame, or none where libmad refuses the frame's mode.
const SubbandTable *layer2_table(const Header &header)
{
    if (header.lsf)
        return &subband_tables[4];
    const bool at_48000 = header.samplerate_index == rate_48000;
    if (header.bitrate_index == 0) // free format
        return &subband_tables[at_48000 ? 0 : 1];
    unsigned per_channel = layer2_kbits[header.bitrate_index];
    if (header.channels == 2)
        per_channel /= 2;
    else if (per_channel > 192)
        return nullptr;
    if (per_channel <= 48)
        return &subband_tables[header.samplerate_index == rate_32000 ? 3 : 2];
    if (per_channel <= 80)
        return &subband_tables[0];
    return &subband_tables[at_48000 ? 0 : 1];
}

Outcome check_layer2(const Header &header, Bits bits)
{
    const SubbandTable *table = layer2_table(header);
    if (!table)
        return Outcome::refused;
    const unsigned channels = header.channels;
    const unsigned bound =
        header.joint ? std::min(4 + 4 * header.mode_extension, table->limit) : table->limit;
    unsigned char allocated[2][32];
    for (unsigned subband = 0; subband < table->limit; ++subband) {
        const unsigned width = allocations[table->allocation[subband]].width;
        const bool shared = subband >= bound;
        for (unsigned channel = 0; channel < (shared ? 1 : channels); ++channel) {
            if (!bits.has(width))
                return Outcome::lost_sync;
            allocated[channel][subband] = static_cast<unsigned char>(bits.read(width));
        }
        if (shared)
            allocated[1][subband] = allocated[0][subband];
    }
    unsigned scalefactor_bits = 0;
    for (unsigned subband = 0; subband < table->limit; ++subband) {
        for (unsigned channel = 0; channel < channels; ++channel) {
            if (!allocated[channel][subband])
                continue;
            if (!bits.has(2))
                return Outcome::lost_sync;
            // Three scale factors, two, one, two.
            constexpr unsigned scalefactors[4] = {3, 2, 1, 2};
            scalefactor_bits += 6 * scalefactors[bits.read(2)];
        }
    }
    if (header.protection && crc16(bits.data(), bits.position(), header.crc) != header.crc_target)
        return Outcome::refused;
    unsigned sample_bits = 0;
    for (unsigned subband = 0; subband < table->limit; ++subband) {
        const Allocation &allocation = allocations[table->allocation[subband]];
        const bool shared = subband >= bound;
        for (unsigned channel = 0; channel < (shared ? 1 : channels); ++channel)
            if (const unsigned value = allocated[channel][subband])
                sample_bits += allocation.triple_bits[value - 1];
    }
    return bits.has(scalefactor_bits + 12 * sample_bits) ? Outcome::decodes : Outcome::lost_sync;
}

} // namespace

Layer12Check::Outcome Layer12Check::check(const unsigned char *frame, unsigned size)
{
    const Header header(frame);
    const unsigned start = header.protection ? 6 : 4;
    const Bits bits(frame + start, size > start ? size - start : 0);
    const bool layer1 = (frame[1] >> 1 & 3) == 3;
    return layer1 ? check_layer1(header, bits) : check_layer2(header, bits);
}

} // namespace Qor::AL
