#include "al/mp3framehistory.h"

namespace Qor::AL {

namespace {

constexpr unsigned filter_slots = 16;
// A layer III granule; in a frame of two, the second takes its overlap from the first.
constexpr unsigned granule_slots = 18;

} // namespace

Mp3FrameHistory::Start Mp3FrameHistory::state() const
{
    Start start{none, none.index};
    for (const Channel &channel : channels_) {
        start.decode_from = earlier(start.decode_from, channel.overlap_needs);
        unsigned slots = 0;
        for (unsigned i = channel.count; i > 0 && slots < filter_slots; --i) {
            const Synthesised &last = channel.last[i - 1];
            start.decode_from = earlier(start.decode_from, last.needs);
            if (last.index < start.synthesise_from)
                start.synthesise_from = last.index;
            slots += last.slots;
        }
    }
    return start;
}

Mp3FrameHistory::Start Mp3FrameHistory::start_for(const Frame &frame) const
{
    Start start = state();
    start.decode_from = earlier(start.decode_from, frame.main_data_from);
    if (frame.at.index < start.synthesise_from)
        start.synthesise_from = frame.at.index;
    return start;
}

void Mp3FrameHistory::add(const Frame &frame)
{
    for (unsigned c = 0; c < channels_.size(); ++c) {
        Channel &channel = channels_[c];
        if (c < frame.channels) {
            // Its last 16 slots, which fill the filter, come from its last granule.
            const bool takes_overlap = frame.layer3 && frame.slots == granule_slots;
            const Point &needs = takes_overlap
                                     ? earlier(frame.main_data_from, channel.overlap_needs)
                                     : frame.main_data_from;
            channel.synthesised({frame.at.index, frame.slots, needs});
            if (frame.layer3)
                channel.overlap_needs = frame.main_data_from;
        } else if (channel.count > 0) {
            // It must decode for the channel's samples to stand where a sequential read has
            // them in the filter.
            Point &needs = channel.last[channel.count - 1].needs;
            needs = earlier(needs, frame.main_data_from);
        }
    }
}

void Mp3FrameHistory::Channel::synthesised(const Synthesised &frame)
{
    if (frame.slots >= filter_slots) {
        count = 0;
    } else if (count == last.size()) {
        last[0] = last[1];
        count = 1;
    }
    last[count++] = frame;
}

} // namespace Qor::AL
