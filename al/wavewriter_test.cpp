// Plays a decoded MP3 through OpenAL Soft's wave-file writer and compares what it wrote with
// the decoded samples.

#include "al/context.h"
#include "al/device.h"
#include "al/mp3decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "al/testsounds.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace Qor::AL {
namespace {

using namespace Test;

std::uint32_t le32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The samples of the "data" chunk; the writer's header is not of a fixed size.
std::vector<std::int16_t> wave_samples(const std::string &wav)
{
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size = le32(wav, at + 4);
        if (wav.compare(at, 4, "data") == 0) {
            std::size_t end = std::min<std::size_t>(wav.size(), at + 8 + size);
            return to_samples(wav.substr(0, end), at + 8);
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

std::string decode_all(const std::string &mp3)
{
    IO::Memory in(mp3.data(), static_cast<unsigned>(mp3.size()));
    Mp3Decoder decoder(in);
    std::string decoded;
    char buffer[4096];
    while (unsigned n = decoder.read(buffer, sizeof buffer))
        decoded.append(buffer, n);
    return decoded;
}

// Where the first loud sample is.
std::size_t onset(const std::vector<std::int16_t> &samples)
{
    auto loud = std::find_if(samples.begin(), samples.end(),
                             [](std::int16_t s) { return std::abs(s) >= 200; });
    return static_cast<std::size_t>(loud - samples.begin());
}

// Selects the wave writer for this process; it must run before the first OpenAL call, which
// is why this test is a binary of its own.
void use_wave_writer(const std::filesystem::path &wav)
{
    std::filesystem::path conf = fixture_dir() / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 22050\nchannels = mono\n"
                           "sample-type = int16\n[wave]\nfile = "
                        << wav.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

void stream_to_end(const std::string &mp3)
{
    Device device;
    Context context(device);
    Source source;
    Streamer streamer(source);
    IO::Memory in(mp3.data(), static_cast<unsigned>(mp3.size()));
    Mp3Decoder decoder(in);
    streamer.play(decoder);
    for (int i = 0; i < 1000 && source.get_buffers_queued() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        streamer.tick();
    }
    EXPECT_EQ(source.get_buffers_queued(), 0);
}

TEST(WaveWriter, PlaysTheDecodedSamples)
{
    std::filesystem::path wav = fixture_dir() / "played.wav";
    use_wave_writer(wav);
    // Same rate as the output, so that the mixer does not resample.
    std::string mp3 = read_bytes(make_mp3(fixtures()[1]));
    stream_to_end(mp3);

    std::vector<std::int16_t> ours = to_samples(decode_all(mp3));
    std::vector<std::int16_t> played = wave_samples(read_bytes(wav));
    ASSERT_FALSE(played.empty()) << "nothing written: was OpenAL opened before?";
    std::size_t a = onset(ours), b = onset(played);
    ASSERT_LT(a, ours.size());
    ASSERT_LT(b, played.size());
    // Nothing lost or repeated: the writer adds silence only around the sound.
    std::size_t length = ours.size() - a;
    ASSERT_GE(played.size() - b, length);
    int worst = 0;
    for (std::size_t i = 0; i < length; ++i)
        worst = std::max(worst, std::abs(ours[a + i] - played[b + i]));
    EXPECT_LE(worst, 16);
}

} // namespace
} // namespace Qor::AL
