#ifndef QOR_AL_MPEGCRC_H_
#define QOR_AL_MPEGCRC_H_

namespace Qor::AL {

// The checksum of MPEG audio frames: CRC-16 with the polynomial 0x8005, the most significant
// bit first, with neither the data nor the result reflected.
class MpegCrc {
public:
    // Of bits from the first of data on, from crc: 0xFFFF for a frame's first bits.
    static unsigned compute(const unsigned char *data, unsigned bits, unsigned crc);
};

} // namespace Qor::AL

#endif
