#include "al/mpegcrc.h"
#include "al/testlayer1.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

// Against the test streams' checksum, a bit at a time, of every length of random bits from
// several starting values.
TEST(MpegCrc, MatchesTheChecksumTakenABitAtATime)
{
    std::mt19937 random(3);
    std::vector<unsigned char> data(16);
    for (unsigned round = 0; round < 20; ++round) {
        for (unsigned char &byte : data)
            byte = static_cast<unsigned char>(random());
        const unsigned start = round == 0 ? 0xFFFF : random() & 0xFFFF;
        for (unsigned bits = 0; bits <= 8 * data.size(); ++bits) {
            std::vector<bool> taken;
            for (unsigned bit = 0; bit < bits; ++bit)
                taken.push_back((data[bit / 8] >> (7 - bit % 8) & 1) != 0);
            EXPECT_EQ(MpegCrc::compute(data.data(), bits, start), AL::Test::mpeg_crc(taken, start))
                << bits << " bits from " << start;
        }
    }
}

} // namespace
} // namespace Qor::AL
