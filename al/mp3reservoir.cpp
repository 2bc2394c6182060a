#include "al/mp3reservoir.h"

#include <algorithm>

namespace Qor::AL {

namespace {

// The furthest back a frame's main data begins: 9 bits of side information.
constexpr unsigned max_begin = 511;
// libmad's main data buffer less its guard.
constexpr unsigned main_data_room = 511 + 2048;

// libmad takes the next frame's main data begin only where it lies within this frame's.
unsigned next_begin(const Mp3Reservoir::Frame &frame)
{
    return frame.next_begin > frame.begin + frame.space ? 0 : frame.next_begin;
}

} // namespace

bool Mp3Reservoir::overflows(const Frame &frame)
{
    return frame.begin + frame.space - next_begin(frame) > main_data_room;
}

Mp3Reservoir::Point Mp3Reservoir::main_data_from(const Frame &frame) const
{
    if (frame.begin == 0 || frames_.empty())
        return frame.at;
    const unsigned long long start = total_ - frame.begin;
    const auto found = std::upper_bound(
        frames_.begin(), frames_.end(), start,
        [](unsigned long long position, const Stored &stored) { return position < stored.end; });
    return found == frames_.end() ? frame.at : found->at;
}

void Mp3Reservoir::add(const Frame &frame)
{
    const unsigned next = next_begin(frame);
    // libmad keeps the next frame's main data begin of bytes, or what it has where it has
    // fewer: from a frame whose own main data it found, always enough.
    if (next == 0)
        source_ = Mp3FrameHistory::none;
    else if (holds(frame))
        source_ = main_data_from(frame);
    else if (next <= frame.space)
        source_ = frame.at;
    held_ = holds(frame) ? next : std::min(next, held_ + frame.space);
    if (frame.space > 0) {
        total_ += frame.space;
        frames_.push_back({frame.at, total_});
    }
    while (!frames_.empty() && frames_.front().end + max_begin <= total_)
        frames_.pop_front();
}

void Mp3Reservoir::empty()
{
    frames_.clear();
    held_ = 0;
    source_ = Mp3FrameHistory::none;
}

} // namespace Qor::AL
