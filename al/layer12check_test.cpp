#include "al/layer12check.h"
#include "al/testframes.h"
#include "al/testlayer1.h"
#include "al/testsounds.h"

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <algorithm>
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

// Layer II frames of each allocation table, of two channels and without checksums, made to need
// a few bits fewer or more than they hold, with a subband allocated each value of each class
// that the table takes: a class whose samples or scale factors are counted a bit wrong is then
// told.
struct Layer2Class {
    unsigned width;
    // The bits of three samples for each value from 1.
    std::vector<unsigned> triple_bits;
};

// ISO/IEC 11172-3 tables B.2 and B.4.
const std::vector<Layer2Class> layer2_classes = {
    {2, {5, 7, 48}},
    {2, {5, 7, 10}},
    {3, {5, 7, 10, 12, 15, 18, 21}},
    {3, {5, 7, 9, 10, 12, 15, 48}},
    {4, {5, 7, 9, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42}},
    {4, {5, 7, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}},
    {4, {5, 7, 9, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 48}},
    {4, {5, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48}},
};

struct Layer2Table {
    const char *name;
    // The header after its first byte: version and layer, bit rate and sample rate, stereo.
    std::string header;
    unsigned bytes;
    // The class of each coded subband.
    std::vector<unsigned> classes;
};

const std::vector<Layer2Table> layer2_tables = {
    {"27 subbands, 48 kHz at 192 kbit/s",
     std::string("\xFD\xA4\x00", 3),
     576,
     {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0}},
    {"30 subbands, 44.1 kHz at 192 kbit/s",
     std::string("\xFD\xA0\x00", 3),
     626,
     {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}},
    {"8 subbands, 48 kHz at 64 kbit/s",
     std::string("\xFD\x44\x00", 3),
     192,
     {5, 5, 2, 2, 2, 2, 2, 2}},
    {"12 subbands, 32 kHz at 64 kbit/s",
     std::string("\xFD\x48\x00", 3),
     288,
     {5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"the lower rates, 24 kHz at 64 kbit/s",
     std::string("\xF5\x84\x00", 3),
     384,
     {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
};

// Of a scale factor selection: three scale factors of 6 bits, two, one, two.
constexpr unsigned selection_bits[4] = {18, 12, 6, 12};

// A frame's allocation and scale factor selection, of each subband and channel.
struct Layer2Frame {
    const Layer2Table *table;
    std::vector<unsigned> allocation;
    std::vector<unsigned> selection;

    const Layer2Class &of(unsigned i) const { return layer2_classes[table->classes[i / 2]]; }

    unsigned bits_needed() const
    {
        unsigned bits = 32;
        for (unsigned i = 0; i < allocation.size(); ++i) {
            bits += of(i).width;
            if (allocation[i] != 0)
                bits +=
                    2 + selection_bits[selection[i]] + 12 * of(i).triple_bits[allocation[i] - 1];
        }
        return bits;
    }

    // Random scale factors and samples, cut or filled with zeros to the frame's size, and zeros
    // after it.
    std::string bytes(std::mt19937 &random) const
    {
        BitWriter bits;
        bits.put(0xFF, 8);
        for (const char byte : table->header)
            bits.put(static_cast<unsigned char>(byte), 8);
        for (unsigned i = 0; i < allocation.size(); ++i)
            bits.put(allocation[i], of(i).width);
        for (unsigned i = 0; i < allocation.size(); ++i)
            if (allocation[i] != 0)
                bits.put(selection[i], 2);
        for (unsigned i = 0; i < allocation.size(); ++i)
            if (allocation[i] != 0)
                for (unsigned n = selection_bits[selection[i]] / 6; n > 0; --n)
                    bits.put(random() % 63, 6);
        for (unsigned granule = 0; granule < 12; ++granule)
            for (unsigned i = 0; i < allocation.size(); ++i)
                if (allocation[i] != 0)
                    for (unsigned n = of(i).triple_bits[allocation[i] - 1]; n > 0; --n)
                        bits.put(random() % 2, 1);
        bits.bits.resize(8 * table->bytes);
        std::string frame = bits.bytes();
        frame.resize(4096);
        return frame;
    }

    // Raises the scale factor selection of a channel's subband by 6 bits where it fits.
    bool add_six_bits(unsigned most)
    {
        for (unsigned i = 0; i < allocation.size(); ++i)
            if (allocation[i] != 0 && selection[i] != 0 && bits_needed() + 6 <= most) {
                selection[i] = selection[i] == 2 ? 1 : 0;
                return true;
            }
        return false;
    }
};

// With the value given in a subband of the class given, in both channels, and the other
// allocations raised while they fit, then the scale factor selections, which grow by 6 bits a
// step: a few bits short of full.
Layer2Frame nearly_full(const Layer2Table &table, unsigned class_index, unsigned value)
{
    Layer2Frame frame{&table, std::vector<unsigned>(2 * table.classes.size()),
                      std::vector<unsigned>(2 * table.classes.size(), 2)};
    unsigned first = 0;
    while (table.classes[first] != class_index)
        ++first;
    frame.allocation[2 * first] = frame.allocation[2 * first + 1] = value;
    const unsigned room = 8 * table.bytes;
    for (bool raised = true; raised;) {
        raised = false;
        for (unsigned i = 0; i < frame.allocation.size(); ++i) {
            if (i / 2 == first || frame.allocation[i] == frame.of(i).triple_bits.size())
                continue;
            ++frame.allocation[i];
            if (frame.bits_needed() <= room)
                raised = true;
            else
                --frame.allocation[i];
        }
    }
    while (frame.add_six_bits(room)) {
    }
    return frame;
}

TEST(Layer12Check, TellsWhatLibmadDoesWithFramesAFewBitsFromFull)
{
    std::mt19937 random(17);
    for (const Layer2Table &table : layer2_tables) {
        SCOPED_TRACE(table.name);
        std::map<Outcome, unsigned> seen;
        for (unsigned class_index = 0; class_index < layer2_classes.size(); ++class_index) {
            if (std::count(table.classes.begin(), table.classes.end(), class_index) == 0)
                continue;
            for (unsigned value = 1; value <= layer2_classes[class_index].triple_bits.size();
                 ++value) {
                Layer2Frame frame = nearly_full(table, class_index, value);
                // Fewer bits than it holds, and more by one step of 6.
                for (const bool over : {false, true}) {
                    if (over && !frame.add_six_bits(frame.bits_needed() + 6))
                        continue;
                    const std::string bytes = frame.bytes(random);
                    const std::optional<Verdict> verdict = libmad_verdict(bytes);
                    ASSERT_TRUE(verdict);
                    ASSERT_EQ(verdict->size, table.bytes);
                    EXPECT_EQ(
                        Layer12Check::check(reinterpret_cast<const unsigned char *>(bytes.data()),
                                            verdict->size, verdict->header_crc),
                        verdict->outcome)
                        << "class " << class_index << " value " << value << ", needs "
                        << frame.bits_needed() << " bits of " << 8 * table.bytes;
                    ++seen[verdict->outcome];
                }
            }
        }
        EXPECT_GT(seen[Outcome::decodes], 0u);
        EXPECT_GT(seen[Outcome::lost_sync], 0u);
    }
}

} // namespace
} // namespace Qor::AL
