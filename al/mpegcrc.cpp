#include "al/mpegcrc.h"

#include <array>
#include <cstdint>

namespace Qor::AL {
namespace {

constexpr unsigned polynomial = 0x8005;

using Table = std::array<std::uint16_t, 256>;

// What byte i followed by k zero bytes adds to the checksum, for k from 0 to 3: four bytes are
// then taken at a time, from independent lookups.
constexpr std::array<Table, 4> tables = [] {
    std::array<Table, 4> made{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? (crc << 1 ^ polynomial) & 0xFFFF : crc << 1 & 0xFFFF;
        made[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (unsigned k = 1; k < 4; ++k)
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned crc = made[k - 1][byte];
            made[k][byte] = static_cast<std::uint16_t>((crc << 8 ^ made[0][crc >> 8]) & 0xFFFF);
        }
    return made;
}();

// What the last bits of a byte, r of them for r from 1 to 7, add to the checksum, at index r.
constexpr std::array<std::array<std::uint16_t, 128>, 8> tails = [] {
    std::array<std::array<std::uint16_t, 128>, 8> made{};
    for (unsigned r = 1; r < 8; ++r)
        for (unsigned value = 0; value < 1u << r; ++value) {
            unsigned crc = value << (16 - r);
            for (unsigned bit = 0; bit < r; ++bit)
                crc = crc & 0x8000 ? (crc << 1 ^ polynomial) & 0xFFFF : crc << 1 & 0xFFFF;
            made[r][value] = static_cast<std::uint16_t>(crc);
        }
    return made;
}();

} // namespace

unsigned MpegCrc::compute(const unsigned char *data, unsigned bits, unsigned crc)
{
    for (; bits >= 32; bits -= 32, data += 4)
        crc = tables[3][(crc >> 8 ^ data[0]) & 0xFF] ^ tables[2][(crc ^ data[1]) & 0xFF] ^
              tables[1][data[2]] ^ tables[0][data[3]];
    for (; bits >= 8; bits -= 8)
        crc = (crc << 8 ^ tables[0][(crc >> 8 ^ *data++) & 0xFF]) & 0xFFFF;
    if (bits > 0) {
        const unsigned top = (crc >> (16 - bits) ^ *data >> (8 - bits)) & ((1u << bits) - 1);
        crc = (crc << bits ^ tails[bits][top]) & 0xFFFF;
    }
    return crc;
}

} // namespace Qor::AL
