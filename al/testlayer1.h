#ifndef QOR_AL_TESTLAYER1_H_
#define QOR_AL_TESTLAYER1_H_

// MPEG audio layer I streams of random samples, which no encoder here writes. Every frame
// decodes: its bit allocation asks for no more bits than it holds, and nearly all of them.

#include <random>
#include <string>
#include <vector>

namespace Qor::AL::Test {

struct Layer1Stream {
    unsigned channels = 2;
    bool joint = false;
    bool checksums = false;
    // MPEG-2's lower sample rates.
    bool lower_rates = false;
    unsigned bitrate_index = 8;
    // 44.1, 48 or 32 kHz, halved at the lower rates.
    unsigned samplerate_index = 0;
    unsigned seed = 1;
};

// The most significant bit first.
class BitWriter {
public:
    void put(unsigned value, unsigned bits)
    {
        while (bits-- > 0)
            this->bits.push_back((value >> bits & 1) != 0);
    }
    std::string bytes() const
    {
        std::string out((this->bits.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < this->bits.size(); ++i)
            if (this->bits[i])
                out[i / 8] = static_cast<char>(out[i / 8] | 0x80 >> i % 8);
        return out;
    }
    std::vector<bool> bits;
};

// The frames' checksum over bits, from crc: a bit at a time, apart from the library's own.
inline unsigned mpeg_crc(const std::vector<bool> &bits, unsigned crc = 0xFFFF)
{
    for (const bool bit : bits) {
        const bool top = ((crc >> 15) & 1) != bit;
        crc = crc << 1 & 0xFFFF;
        if (top)
            crc ^= 0x8005;
    }
    return crc;
}

inline std::string make_layer1(const Layer1Stream &s, unsigned frames)
{
    static const unsigned kbits[2][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};
    const unsigned rate = (s.samplerate_index == 0   ? 44100
                           : s.samplerate_index == 1 ? 48000
                                                     : 32000) /
                          (s.lower_rates ? 2 : 1);
    const unsigned bitrate = kbits[s.lower_rates][s.bitrate_index] * 1000;
    const unsigned mode = s.channels == 1 ? 3 : s.joint ? 1 : 0;
    std::mt19937 random(s.seed);
    const auto below = [&](unsigned n) {
        return static_cast<unsigned>(random() % n);
    };
    std::string stream;
    for (unsigned frame = 0; frame < frames; ++frame) {
        const unsigned padding = rate == 44100 || rate == 22050 ? frame % 2 : 0;
        const unsigned size = (12 * bitrate / rate + padding) * 4;
        const unsigned extension = s.joint ? below(4) : 0;
        const unsigned bound = s.joint ? 4 + 4 * extension : 32;
        BitWriter header;
        header.put(0xFFF, 12);
        header.put(s.lower_rates ? 0 : 1, 1);
        header.put(3, 2); // layer I
        header.put(s.checksums ? 0 : 1, 1);
        header.put(s.bitrate_index, 4);
        header.put(s.samplerate_index, 2);
        header.put(padding, 1);
        header.put(0, 1);
        header.put(mode, 2);
        header.put(extension, 2);
        header.put(0, 4);
        const unsigned room = (size - 4 - (s.checksums ? 2 : 0)) * 8;
        unsigned allocation[2][32] = {};
        const auto coded = [&](unsigned sb) {
            return sb < bound ? s.channels : 1;
        };
        // Of the allocations, the scale factors and the samples.
        const auto bits_needed = [&] {
            unsigned bits = 0;
            for (unsigned sb = 0; sb < 32; ++sb)
                for (unsigned ch = 0; ch < coded(sb); ++ch)
                    if (const unsigned value = allocation[ch][sb])
                        bits += 4 + 6 * (sb < bound ? 1 : s.channels) + 12 * (value + 1);
                    else
                        bits += 4;
            return bits;
        };
        // Random allocations, then each raised a step at random while they fit, so that the
        // frame is nearly full, as an encoder fills it.
        for (unsigned step = 0; step < 400; ++step) {
            const unsigned sb = below(32);
            unsigned &value = allocation[below(coded(sb))][sb];
            if (value == 14)
                continue;
            ++value;
            if (bits_needed() > room)
                --value;
        }
        BitWriter body;
        for (unsigned sb = 0; sb < 32; ++sb)
            for (unsigned ch = 0; ch < coded(sb); ++ch)
                body.put(allocation[ch][sb], 4);
        const std::vector<bool> covered = body.bits;
        for (unsigned sb = 0; sb < 32; ++sb)
            for (unsigned ch = 0; ch < s.channels; ++ch)
                if (allocation[sb < bound ? ch : 0][sb])
                    body.put(10 + below(40), 6);
        for (unsigned slot = 0; slot < 12; ++slot)
            for (unsigned sb = 0; sb < 32; ++sb)
                for (unsigned ch = 0; ch < coded(sb); ++ch)
                    if (const unsigned value = allocation[ch][sb])
                        body.put(below(1u << (value + 1)), value + 1);
        body.bits.resize(room);
        stream += header.bytes();
        if (s.checksums) {
            const std::vector<bool> last_half(header.bits.begin() + 16, header.bits.end());
            const unsigned crc = mpeg_crc(covered, mpeg_crc(last_half));
            stream += static_cast<char>(crc >> 8);
            stream += static_cast<char>(crc & 0xFF);
        }
        stream += body.bytes();
    }
    return stream;
}

} // namespace Qor::AL::Test

#endif
