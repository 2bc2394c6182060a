#include "al/layer12check.h"
#include "al/testframes.h"
#include "al/testlayer1.h"
#include "al/testsounds.h"

#include <map>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <mad.h>

// The check against libmad itself, on frames of every layer II table and layer I mode, whole
// and with bits changed anywhere in their first 40 bytes.

namespace Qor::AL {
namespace {

using namespace Test;
using Outcome = Layer12Check::Outcome;

struct Verdict {
    unsigned size;
    unsigned header_crc;
    Outcome outcome;
};

// What libmad makes of the layer I or II frame that data starts with; none where it finds no
// such frame header there.
std::optional<Verdict> libmad_verdict(const std::string &data)
{
    mad_stream stream;
    mad_frame frame;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_stream_buffer(&stream, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    std::optional<Verdict> verdict;
    if (mad_header_decode(&frame.header, &stream) == 0 && stream.this_frame == stream.buffer &&
        frame.header.layer != MAD_LAYER_III) {
        const auto size = static_cast<unsigned>(stream.next_frame - stream.this_frame);
        const unsigned header_crc = frame.header.crc_check;
        if (mad_frame_decode(&frame, &stream) == 0)
            verdict = Verdict{size, header_crc, Outcome::decodes};
        else if (stream.error == MAD_ERROR_LOSTSYNC && stream.sync == 0)
            verdict = Verdict{size, header_crc, Outcome::lost_sync};
        else
            verdict = Verdict{size, header_crc, Outcome::refused};
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return verdict;
}

std::string encode_layer2(const char *name, unsigned rate, unsigned channels,
                          const std::string &options)
{
    const std::filesystem::path wav = fixture_dir() / (std::string(name) + ".wav");
    const std::filesystem::path mp2 = fixture_dir() / (std::string(name) + ".mp2");
    run("sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
        wav.string() + " synth 2 pinknoise vol 0.3");
    run("twolame --quiet " + options + " " + wav.string() + " " + mp2.string());
    return read_bytes(mp2);
}

const std::vector<std::pair<std::string, std::string>> &streams()
{
    static const std::vector<std::pair<std::string, std::string>> list = [] {
        std::vector<std::pair<std::string, std::string>> made = {
            // Tables of 27 and 30 subbands, of 8 and 12, and of the lower rates.
            {"layer II 44.1 kHz stereo", encode_layer2("c1", 44100, 2, "-p -b 192")},
            {"layer II 48 kHz joint", encode_layer2("c2", 48000, 2, "-p -m j -b 128")},
            {"layer II 44.1 kHz 256 kbit/s", encode_layer2("c3", 44100, 2, "-b 256")},
            {"layer II 48 kHz mono", encode_layer2("c4", 48000, 1, "-p -m m -b 48")},
            {"layer II 32 kHz mono", encode_layer2("c5", 32000, 1, "-m m -b 48")},
            {"layer II 24 kHz", encode_layer2("c6", 24000, 2, "-p -b 64")},
            // 80 kbit/s a channel, the most that takes the table of 27 subbands.
            {"layer II 44.1 kHz 160 kbit/s", encode_layer2("c7", 44100, 2, "-m s -b 160")},
            {"layer II 32 kHz 160 kbit/s", encode_layer2("c8", 32000, 2, "-m s -b 160")},
            {"layer II 44.1 kHz mono 80 kbit/s", encode_layer2("c9", 44100, 1, "-m m -b 80")},
            {"layer II 32 kHz mono 80 kbit/s", encode_layer2("c10", 32000, 1, "-m m -b 80")},
            // Joint stereo at the tables of 8 and 12 subbands, below the bounds of mode
            // extensions 2 and 3.
            {"layer II 48 kHz joint 96 kbit/s", encode_layer2("c11", 48000, 2, "-m j -b 96")},
            {"layer II 32 kHz joint 96 kbit/s", encode_layer2("c12", 32000, 2, "-m j -b 96")},
            {"layer II 24 kHz joint", encode_layer2("c13", 24000, 2, "-m j -b 64")},
        };
        Layer1Stream stereo;
        stereo.checksums = true;
        Layer1Stream joint;
        joint.joint = true;
        joint.seed = 2;
        Layer1Stream mono;
        mono.channels = 1;
        mono.bitrate_index = 2;
        mono.samplerate_index = 1;
        mono.seed = 3;
        // Too short for its allocations.
        Layer1Stream short_frames;
        short_frames.bitrate_index = 1;
        short_frames.seed = 5;
        // Its checksum covers bits past its end.
        Layer1Stream short_checked = short_frames;
        short_checked.checksums = true;
        short_checked.seed = 6;
        Layer1Stream lower = stereo;
        lower.joint = true;
        lower.lower_rates = true;
        lower.seed = 4;
        made.emplace_back("layer I stereo", make_layer1(stereo, 100));
        made.emplace_back("layer I joint", make_layer1(joint, 100));
        made.emplace_back("layer I mono", make_layer1(mono, 100));
        made.emplace_back("layer I 22.05 kHz joint", make_layer1(lower, 100));
        made.emplace_back("layer I at 32 kbit/s", make_layer1(short_frames, 100));
        made.emplace_back("layer I at 32 kbit/s, checksums", make_layer1(short_checked, 100));
        return made;
    }();
    return list;
}

TEST(Layer12Check, TellsWhatLibmadDoesWithEachFrame)
{
    std::mt19937 random(11);
    std::map<Outcome, unsigned> seen;
    for (const auto &[name, data] : streams()) {
        SCOPED_TRACE(name);
        const std::vector<std::size_t> offsets = frame_offsets(data);
        ASSERT_GT(offsets.size(), 30u);
        for (const std::size_t offset : offsets) {
            std::string frame = data.substr(offset, 4096);
            frame.resize(4096);
            // Whole, with one to three bits changed past the sync word, in single channel mode,
            // a byte shorter or longer by its padding, which an encoder fills all but a few bits
            // of, and of joint stereo in each mode extension.
            const bool joint = (frame[3] & 0xC0) == 0x40;
            for (unsigned changed = 0; changed < (joint ? 10 : 6); ++changed) {
                std::string damaged = frame;
                for (unsigned i = 0; i < changed && changed < 4; ++i)
                    damaged[2 + random() % 38] ^= static_cast<char>(1 << random() % 8);
                if (changed == 4)
                    damaged[3] |= '\xC0';
                if (changed == 5)
                    damaged[2] ^= 0x02;
                if (changed >= 6)
                    damaged[3] = static_cast<char>((damaged[3] & 0xCF) | (changed - 6) << 4);
                const std::optional<Verdict> verdict = libmad_verdict(damaged);
                if (!verdict)
                    continue;
                const Outcome ours =
                    Layer12Check::check(reinterpret_cast<const unsigned char *>(damaged.data()),
                                        verdict->size, verdict->header_crc);
                EXPECT_EQ(ours, verdict->outcome) << "frame at " << offset << ", " << changed;
                ++seen[verdict->outcome];
            }
        }
    }
    EXPECT_GT(seen[Outcome::decodes], 700u);
    EXPECT_GT(seen[Outcome::refused], 700u);
    EXPECT_GT(seen[Outcome::lost_sync], 100u);
}

} // namespace
} // namespace Qor::AL
