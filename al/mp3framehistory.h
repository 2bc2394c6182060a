#ifndef QOR_AL_MP3FRAMEHISTORY_H_
#define QOR_AL_MP3FRAMEHISTORY_H_

#include <array>
#include <limits>

namespace Qor::AL {

// Where the output of a frame of MPEG audio comes from in a sequential read, besides the frame's
// own data: each channel's synthesis filter, which holds the last 16 slots of 32 subband samples
// synthesised in the channel, and for layer III each channel's overlap, which the layer III
// frame decoded last in the channel left (from its own data alone). Frames that do not decode
// leave both alone, so that these reach back past them. Told from the frames that decode, added
// in order, so that a seek knows from where to decode, and to synthesise, for a frame to give
// what a sequential read gives.
class Mp3FrameHistory {
public:
    struct Frame {
        unsigned index;
        unsigned channels;
        // Of 32 subband samples: 12 in layer I, 18 in layer III at MPEG-2's lower rates, else 36.
        unsigned slots;
        bool layer3;
        // The first frame whose data it takes: itself, but for layer III's bit reservoir.
        unsigned main_data_from;
    };
    struct Start {
        unsigned decode_from;
        unsigned synthesise_from;
    };

    // For a frame after those added.
    Start start_for(const Frame &frame) const;
    void add(const Frame &frame);

private:
    // A frame synthesised in a channel, with the first frame to decode for its output and for
    // the frames after it up to the next one synthesised in the channel, which move the filter
    // on.
    struct Synthesised {
        unsigned index;
        unsigned slots;
        unsigned needs;
    };
    struct Channel {
        void synthesised(const Synthesised &frame);

        // The last frames synthesised, newest last: a frame has at least 12 slots, two fill
        // the filter.
        std::array<Synthesised, 2> last{};
        unsigned count = 0;
        // The first frame to decode for the overlap; none where no layer III frame has decoded
        // in the channel.
        unsigned overlap_needs = std::numeric_limits<unsigned>::max();
    };

    std::array<Channel, 2> channels_;
};

} // namespace Qor::AL

#endif
