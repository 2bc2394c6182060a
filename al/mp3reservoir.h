#ifndef QOR_AL_MP3RESERVOIR_H_
#define QOR_AL_MP3RESERVOIR_H_

#include "al/mp3framehistory.h"

#include <deque>

namespace Qor::AL {

// The layer III bit reservoir as libmad keeps it, told from the frames' side information alone:
// how many bytes of main data it holds before each frame, so whether a frame's main data is
// there (libmad decodes the frame to nothing otherwise), which frame that main data starts in,
// and from which frame a restart fills the reservoir as a sequential read has it. The bytes
// that follow a frame's side information (its frame space) are its main data; the reservoir
// holds the last of them, across frames.
class Mp3Reservoir {
public:
    using Point = Mp3FrameHistory::Point;

    // A layer III frame long enough for its side information.
    struct Frame {
        Point at;
        // How many bytes back from the end of the reservoir its main data begins.
        unsigned begin;
        unsigned space;
        // The main data begin that libmad reads after the frame where a layer III header
        // follows it, else 0.
        unsigned next_begin;
    };

    // Whether libmad finds the frame's main data in the reservoir.
    bool holds(const Frame &frame) const { return frame.begin <= held_; }
    // libmad drops its sync and leaves the reservoir alone where a frame's main data outgrows
    // its buffer, as only a free-format frame's can.
    static bool overflows(const Frame &frame);
    // Where the frame's main data starts; the frame must be held.
    Point main_data_from(const Frame &frame) const;
    // The first frame that a restart decodes for the reservoir to hold what it holds now; none
    // where it holds nothing.
    Point source() const { return source_; }

    // After a frame that does not overflow.
    void add(const Frame &frame);
    // After a layer III frame too short for its side information, which empties it.
    void empty();

private:
    struct Stored {
        Point at;
        // Where its main data ends among all main data so far.
        unsigned long long end;
    };

    // Frames with main data that a later frame may reach back to, oldest first.
    std::deque<Stored> frames_;
    unsigned long long total_ = 0;
    unsigned held_ = 0;
    Point source_ = Mp3FrameHistory::none;
};

} // namespace Qor::AL

#endif
