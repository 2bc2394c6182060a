#include "al/mp3framehistory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

using Frame = Mp3FrameHistory::Frame;

// Frames 100 bytes apart.
Mp3FrameHistory::Point frame_at(unsigned index)
{
    return {index, 100ll * index, 0};
}

Frame layer1(unsigned index)
{
    return {frame_at(index), 2, 12, false, frame_at(index)};
}

Frame layer2(unsigned index, unsigned channels = 2)
{
    return {frame_at(index), channels, 36, false, frame_at(index)};
}

// MPEG-2's lower rates: one granule.
Frame layer3_low(unsigned index, unsigned main_data_from, unsigned channels = 2)
{
    return {frame_at(index), channels, 18, true, frame_at(main_data_from)};
}

Frame layer3(unsigned index, unsigned main_data_from, unsigned channels = 2)
{
    return {frame_at(index), channels, 36, true, frame_at(main_data_from)};
}

TEST(Mp3FrameHistory, StartsWhereTheTargetsStateComesFrom)
{
    struct Case {
        const char *name;
        // Those that decode, in order; the gaps did not.
        std::vector<Frame> decoded;
        Frame target;
        unsigned decode_from;
        unsigned synthesise_from;
    };
    const std::vector<Case> cases = {
        {"the first frame", {}, layer2(0), 0, 0},
        {"layer II fills the filter", {layer2(0), layer2(1), layer2(2)}, layer2(3), 2, 2},
        {"layer II after two that do not decode", {layer2(0), layer2(1)}, layer2(4), 1, 1},
        {"layer I takes two frames", {layer1(0), layer1(1), layer1(2)}, layer1(3), 1, 1},
        {"layer I after one that does not decode",
         {layer1(0), layer1(1), layer1(2)},
         layer1(4),
         1,
         1},
        {"layer I after layer II", {layer2(0), layer2(1), layer1(2)}, layer1(3), 1, 1},
        {"layer III takes the reservoir",
         {layer3(0, 0), layer3(1, 0), layer3(2, 1)},
         layer3(3, 1),
         1,
         2},
        // The frame before's output needs the overlap of the one before it.
        {"layer III at low rates",
         {layer3_low(0, 0), layer3_low(1, 1), layer3_low(2, 2)},
         layer3_low(3, 3),
         1,
         2},
        {"layer III at low rates after one that does not decode",
         {layer3_low(0, 0), layer3_low(1, 1), layer3_low(2, 2)},
         layer3_low(4, 4),
         1,
         2},
        {"layer III whose overlap is older than the filter",
         {layer3(0, 0), layer3(1, 1), layer2(2)},
         layer3(3, 3),
         1,
         2},
        // The second channel's filter holds the stereo frame; the mono frames after it must
        // decode to move the filter on as a sequential read does.
        {"stereo after mono",
         {layer2(0), layer2(1), layer3(2, 0, 1), layer3(3, 2, 1)},
         layer2(4),
         0,
         1},
        // The second channel's state stays for the stereo frames after them.
        {"mono after stereo", {layer2(0), layer2(1), layer2(2, 1)}, layer2(3, 1), 1, 1},
        {"layer II keeps the overlap of layer III before it",
         {layer3(0, 0), layer2(1)},
         layer2(2),
         0,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mp3FrameHistory history;
        for (const Frame &frame : c.decoded)
            history.add(frame);
        const Mp3FrameHistory::Start start = history.start_for(c.target);
        EXPECT_EQ(start.decode_from.index, c.decode_from);
        EXPECT_EQ(start.decode_from.offset, 100ll * c.decode_from);
        EXPECT_EQ(start.synthesise_from, c.synthesise_from);
    }
}

} // namespace
} // namespace Qor::AL
