#include "al/layer12check.h"

#include "al/mpegcrc.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <algorithm>

// libmad reads a frame's bit allocation, its scale factor selection and its scale factors and
// samples one field at a time, and refuses the frame as soon as one does not fit in it, or has
// a value it does not take. Only their sizes are needed here, summed through tables.

namespace Qor::AL {
namespace {

using Outcome = Layer12Check::Outcome;

// The fields of a frame header that decide how libmad reads the frame.
struct Header {
    Header(const unsigned char *h, unsigned header_crc)
        : protection(!(h[1] & 0x01))
        , lsf(!(h[1] & 0x08))
        , bitrate_index(h[2] >> 4)
        , samplerate_index(h[2] >> 2 & 3)
        , channels((h[3] >> 6) == 3 ? 1 : 2)
        , joint((h[3] >> 6) == 1)
        , mode_extension(h[3] >> 4 & 3)
        , crc(header_crc)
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

// Reads up to 16 bits at a time from the start of data, and up to 7 bytes past the last bit:
// 64 at once, whose fields are then shifted out.
class Bits {
public:
    explicit Bits(const unsigned char *data)
        : next_(data)
    {
        fill();
    }

    unsigned read(unsigned n)
    {
        if (available_ < n)
            fill();
        const auto value = static_cast<unsigned>(word_ >> (64 - n));
        word_ <<= n;
        available_ -= n;
        return value;
    }

private:
    // From the first byte not wholly read.
    void fill()
    {
        const unsigned read = 64 - available_;
        next_ += read / 8;
        // Bits of the byte at next_ read before.
        const unsigned skipped = read % 8;
        std::memcpy(&word_, next_, sizeof word_);
        word_ = __builtin_bswap64(word_) << skipped;
        available_ = 64 - skipped;
    }

    const unsigned char *next_;
    std::uint64_t word_ = 0;
    unsigned available_ = 64;
};

// Two 4-bit allocations of layer I in a byte: the bits of a sample of each, how many are not 0
// (and have scale factors), and how many are 15, which libmad refuses. Packed in fields that a
// sum of 64 does not overflow.
struct NibblePair {
    static constexpr unsigned samples(unsigned packed) { return packed & 0xFFF; }
    static constexpr unsigned allocated(unsigned packed) { return packed >> 12 & 0xFF; }
    static constexpr unsigned refused(unsigned packed) { return packed >> 20; }
};

constexpr std::array<std::uint32_t, 256> nibble_pairs = [] {
    std::array<std::uint32_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (const unsigned allocation : {byte >> 4, byte & 15}) {
            if (allocation == 15)
                table[byte] += 1 << 20;
            else if (allocation != 0)
                table[byte] += (1 << 12) + allocation + 1;
        }
    return table;
}();

unsigned sum_nibble_pairs(const unsigned char *data, unsigned bytes)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < bytes; ++i)
        sum += nibble_pairs[data[i]];
    return sum;
}

Outcome check_layer1(const Header &header, const unsigned char *data, unsigned bytes)
{
    const unsigned channels = header.channels;
    const unsigned bound = header.joint ? 4 + 4 * header.mode_extension : 32;
    // Allocations of each channel up to the bound, then one for both channels: an even number.
    const unsigned own = channels * bound;
    const unsigned allocations = own + 32 - bound;
    // libmad checks them before it reads them, in a frame too short for them too.
    if (header.protection &&
        MpegCrc::compute(data, 4 * allocations, header.crc) != header.crc_target)
        return Outcome::refused;
    const unsigned readable = std::min(allocations, bytes * 2);
    const unsigned first = sum_nibble_pairs(data, std::min(own, readable) / 2);
    const unsigned shared =
        readable > own ? sum_nibble_pairs(data + own / 2, (readable - own) / 2) : 0;
    if (NibblePair::refused(first + shared) != 0)
        return Outcome::refused;
    if (readable < allocations)
        return Outcome::lost_sync;
    const unsigned scalefactors =
        NibblePair::allocated(first) + channels * NibblePair::allocated(shared);
    const unsigned sample_bits = NibblePair::samples(first + shared);
    return 4 * allocations + 6 * scalefactors + 12 * sample_bits <= bytes * 8 ? Outcome::decodes
                                                                              : Outcome::lost_sync;
}

// A layer II subband's allocation: its width, and what two allocations read together ask for
// (of a subband's two channels, or one allocation and 0 after it): the bits of three samples of
// each, which libmad reads twelve times, in bits 0 to 7, and how many are not 0, and have scale
// factors, in bits 8 and 9.
struct Allocation {
    static constexpr unsigned sample_bits(unsigned packed) { return packed & 0xFF; }
    static constexpr unsigned allocated(unsigned packed) { return packed >> 8; }

    // The bits of three samples for each value from 1 (ISO/IEC 11172-3 tables B.2 and B.4).
    constexpr Allocation(unsigned width, std::array<unsigned char, 15> triple_bits)
        : width(width)
    {
        for (unsigned first = 0; first < 1u << width; ++first)
            for (unsigned second = 0; second < 1u << width; ++second)
                for (const unsigned value : {first, second})
                    if (value != 0)
                        pairs[first << width | second] += 0x100 + triple_bits[value - 1];
    }

    unsigned width;
    std::array<std::uint16_t, 256> pairs{};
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
    constexpr SubbandTable(unsigned limit, std::array<unsigned char, 30> classes)
        : limit(limit)
    {
        for (unsigned subband = 0; subband < limit; ++subband) {
            allocation[subband] = &allocations[classes[subband]];
            width_before[subband + 1] =
                static_cast<unsigned short>(width_before[subband] + allocation[subband]->width);
            if (width_before[subband + 1] == 4 * (subband + 1))
                byte_wide = subband + 1;
        }
    }

    // The bits of the allocations, of each channel below bound and shared above.
    unsigned allocation_bits(unsigned bound, unsigned channels) const
    {
        return channels * width_before[bound] + width_before[limit] - width_before[bound];
    }

    unsigned limit;
    std::array<const Allocation *, 30> allocation{};
    // The width of the allocations of the subbands below each.
    std::array<unsigned short, 31> width_before{};
    // The first subbands have allocations of 4 bits: of two channels, a byte.
    unsigned byte_wide = 0;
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

// The bits of the scale factors that a scale factor selection asks for: three of 6 bits, two,
// one, two.
constexpr std::array<unsigned, 4> selection_bits = {18, 12, 6, 12};

// Of four selections in a byte.
constexpr std::array<std::uint8_t, 256> selection_quads = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        table[byte] =
            static_cast<std::uint8_t>(selection_bits[byte >> 6] + selection_bits[byte >> 4 & 3] +
                                      selection_bits[byte >> 2 & 3] + selection_bits[byte & 3]);
    return table;
}();

Outcome check_layer2(const Header &header, const unsigned char *data, unsigned bytes)
{
    const SubbandTable *table = layer2_table(header);
    if (!table)
        return Outcome::refused;
    const unsigned channels = header.channels;
    const unsigned bound =
        header.joint ? std::min(4 + 4 * header.mode_extension, table->limit) : table->limit;
    const unsigned allocation_bits = table->allocation_bits(bound, channels);
    if (allocation_bits > bytes * 8)
        return Outcome::lost_sync;
    unsigned sample_bits = 0;
    // Allocations not 0, each with a scale factor selection.
    unsigned selections = 0;
    // Below the bound each channel's allocation, read together, and above it one for both.
    unsigned subband = 0;
    if (channels == 2) {
        for (const unsigned bytes_wide = std::min(bound, table->byte_wide); subband < bytes_wide;
             ++subband) {
            const unsigned packed = table->allocation[subband]->pairs[data[subband]];
            sample_bits += Allocation::sample_bits(packed);
            selections += Allocation::allocated(packed);
        }
    }
    Bits bits(data + subband);
    if (channels == 2) {
        for (; subband < bound; ++subband) {
            const Allocation &allocation = *table->allocation[subband];
            const unsigned packed = allocation.pairs[bits.read(2 * allocation.width)];
            sample_bits += Allocation::sample_bits(packed);
            selections += Allocation::allocated(packed);
        }
    }
    unsigned shared_selections = 0;
    for (; subband < table->limit; ++subband) {
        const Allocation &allocation = *table->allocation[subband];
        const unsigned packed = allocation.pairs[bits.read(allocation.width) << allocation.width];
        sample_bits += Allocation::sample_bits(packed);
        shared_selections += Allocation::allocated(packed);
    }
    selections += channels * shared_selections;
    const unsigned covered = allocation_bits + 2 * selections;
    if (covered > bytes * 8)
        return Outcome::lost_sync;
    unsigned scalefactor_bits = 0;
    unsigned left = selections;
    for (; left >= 4; left -= 4)
        scalefactor_bits += selection_quads[bits.read(8)];
    for (; left > 0; --left)
        scalefactor_bits += selection_bits[bits.read(2)];
    if (header.protection && MpegCrc::compute(data, covered, header.crc) != header.crc_target)
        return Outcome::refused;
    return covered + scalefactor_bits + 12 * sample_bits <= bytes * 8 ? Outcome::decodes
                                                                      : Outcome::lost_sync;
}

} // namespace

Layer12Check::Outcome Layer12Check::check(const unsigned char *frame, unsigned size,
                                          unsigned header_crc)
{
    const Header header(frame, header_crc);
    const unsigned start = header.protection ? 6 : 4;
    const unsigned char *data = frame + start;
    const unsigned bytes = size > start ? size - start : 0;
    const bool layer1 = (frame[1] >> 1 & 3) == 3;
    return layer1 ? check_layer1(header, data, bytes) : check_layer2(header, data, bytes);
}

} // namespace Qor::AL
