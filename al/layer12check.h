#ifndef QOR_AL_LAYER12CHECK_H_
#define QOR_AL_LAYER12CHECK_H_

namespace Qor::AL {

// Whether libmad decodes a layer I or II frame, told from the bits it reads before the samples
// (header, checksum, bit allocation, scale factor selection) and the sizes those give, without
// decoding it: a seek reads every frame before its target this way.
class Layer12Check {
public:
    enum class Outcome {
        decodes,
        // A wrong checksum, a bit allocation of 15 (layer I), or single channel mode above
        // 192 kbit/s (MPEG-1 layer II).
        refused,
        // The frame holds fewer bits than its allocation asks for: libmad refuses it and looks
        // for the next frame as it does after damaged data.
        lost_sync,
    };

    // frame points to a frame header of layer I or II at a standard bit rate that the frame's
    // size bytes follow, and 8 bytes more, as libmad's buffers hold them. header_crc is where a
    // frame's checksum starts from, as libmad reads the header: of its last two bytes, from
    // 0xFFFF.
    static Outcome check(const unsigned char *frame, unsigned size, unsigned header_crc);
};

} // namespace Qor::AL

#endif
