#ifndef QOR_AL_MP3FRAMEHISTORY_H_
#define QOR_AL_MP3FRAMEHISTORY_H_

#include <array>
#include <limits>

namespace Qor::AL {

// Where the state of a decoder of MPEG audio comes from in a sequential read, besides the layer
// III bit reservoir: each channel's synthesis filter, which holds the last 16 slots of 32
// subband samples synthesised in the channel, and for layer III each channel's overlap, which
// the layer III frame decoded last in the channel left (from its own data alone). Frames that
// do not decode leave both alone, so that these reach back past them, and a frame of one
// channel leaves the other's alone. Told from the frames that decode, added in order, so that a
// seek knows from where to decode, and to synthesise, for every channel to stand as in a
// sequential read.
class Mp3FrameHistory {
public:
    // A frame, and what decoding needs to restart there: where it starts in the input, and the
    // free bit rate that the stream had measured once its header was read.
    struct Point {
        unsigned index;
        long long offset;
        unsigned long free_rate;
    };
    static constexpr Point none{std::numeric_limits<unsigned>::max(), -1, 0};
    // Of two frames, the one further back; none is after every frame.
    static const Point &earlier(const Point &a, const Point &b)
    {
        return b.index < a.index ? b : a;
    }

    struct Frame {
        Point at;
        unsigned channels;
        // Of 32 subband samples: 12 in layer I, 18 in layer III at MPEG-2's lower rates, else 36.
        unsigned slots;
        bool layer3;
        // The first frame whose data it takes: itself, but for layer III's bit reservoir.
        Point main_data_from;
    };
    struct Start {
        Point decode_from;
        unsigned synthesise_from;
    };

    // For every channel's state after the frames added; none where nothing was added.
    Start state() const;
    // For a frame after those added, and the state after it.
    Start start_for(const Frame &frame) const;
    void add(const Frame &frame);

private:
    // A frame synthesised in a channel, with the first frame to decode for its output and for
    // the frames after it up to the next one synthesised in the channel, which move the filter
    // on.
    struct Synthesised {
        unsigned index;
        unsigned slots;
        Point needs;
    };
    struct Channel {
        void synthesised(const Synthesised &frame);

        // The last frames synthesised, newest last: a frame has at least 12 slots, two fill
        // the filter.
        std::array<Synthesised, 2> last{};
        unsigned count = 0;
        // The first frame to decode for the overlap; none where no layer III frame has decoded
        // in the channel.
        Point overlap_needs = none;
    };

    std::array<Channel, 2> channels_;
};

} // namespace Qor::AL

#endif
