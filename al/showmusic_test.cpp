// The show's music in data/, as the show's decoder gives it: the sequence counts beats from
// its first sample, so nothing may come before the first frame's audio.

#include "al/sounddecoder.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

const std::string music = QOR_SOURCE_DIR "/data/hohdus-2k.mp3";

TEST(ShowMusic, BeginsWithAudioAtOnce)
{
    std::ifstream file(music, std::ios::binary);
    std::string start(256, '\0');
    file.read(start.data(), std::streamsize(start.size()));
    // An MPEG-1 layer III frame header, not an ID3v2 tag, and no info frame, which a decoder
    // without gapless support plays as a frame of silence.
    ASSERT_EQ(start.substr(0, 2), "\xFF\xFB");
    EXPECT_EQ(start.find("Xing"), std::string::npos);
    EXPECT_EQ(start.find("Info"), std::string::npos);
}

TEST(ShowMusic, LastsTheShowWithItsFirstBeatAtTheStart)
{
    const auto decoder = SoundDecoder::open_file(music);
    ASSERT_EQ(decoder->get_format(), FORMAT_STEREO16);
    ASSERT_EQ(decoder->get_frequency(), 44100u);

    std::vector<short> samples;
    std::vector<short> chunk(65536);
    while (const unsigned got = decoder->read(reinterpret_cast<char *>(chunk.data()),
                                              unsigned(chunk.size() * sizeof(short))))
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got / sizeof(short));
    const std::size_t frames = samples.size() / 2;
    EXPECT_GE(frames, 165u * 44100u);

    // The first beat's hit sounds within the codec's own delay (25 ms), not a frame later.
    std::size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) < 3000)
        ++first;
    EXPECT_LT(first / 2, 1400u);

    // The echoes have died away at 165 s.
    int tail = 0;
    for (std::size_t i = 165u * 44100u * 2; i < samples.size(); ++i)
        tail = std::max(tail, std::abs(int(samples[i])));
    EXPECT_LT(tail, 330);
}

} // namespace
} // namespace Qor::AL
