#include "al/mp3_error.h"
#include "al/mp3decoder.h"
#include "al/testframes.h"
#include "al/testlayer1.h"
#include "al/testsounds.h"
#include "al/unsupported_sound.h"
#include "io/memory.h"
#include "io/teststream.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::AL {
namespace {

using namespace Test;

unsigned get_unit(const SoundDecoder &decoder)
{
    return SoundDecoder::get_unit_size(decoder.get_format());
}

std::string read_all(SoundDecoder &decoder, unsigned chunk = 4096)
{
    std::string out;
    std::vector<char> buffer(chunk);
    while (unsigned n = decoder.read(buffer.data(), chunk)) {
        EXPECT_EQ(n % get_unit(decoder), 0u);
        out.append(buffer.data(), n);
    }
    return out;
}

// An ID3v2.3 tag whose text holds a frame sync of a mono 22050 Hz stream.
std::string id3v2_tag_with_false_sync()
{
    std::string body = "TXXX";
    std::string text =
        std::string("\0x\0", 3) + "\xFF\xF3\x48\xC4\x00\x00\x00\x00" + std::string(400, '\x55');
    unsigned n = static_cast<unsigned>(text.size());
    body += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0};
    body += text;
    unsigned size = static_cast<unsigned>(body.size());
    std::string tag = "ID3\x03";
    tag += std::string{0,
                       0,
                       char(size >> 21 & 0x7F),
                       char(size >> 14 & 0x7F),
                       char(size >> 7 & 0x7F),
                       char(size & 0x7F)};
    return tag + body;
}

class Mp3DecoderFiles : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        path = make_mp3(GetParam());
        data = read_bytes(path);
    }

    std::filesystem::path path;
    std::string data;
};

TEST_P(Mp3DecoderFiles, DecodesLikeTheReferenceDecoderUpToTheLastFrame)
{
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    Mp3Decoder decoder(in);
    EXPECT_EQ(decoder.get_format(), GetParam().channels == 2 ? FORMAT_STEREO16 : FORMAT_MONO16);
    EXPECT_EQ(decoder.get_frequency(), GetParam().rate);
    EXPECT_EQ(decoder.get_size(), 0u);

    std::vector<std::int16_t> ours = to_samples(read_all(decoder));
    std::vector<std::int16_t> reference = reference_decode(path);
    ASSERT_EQ(ours.size(), reference.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(ours[i] - reference[i]));
    EXPECT_LE(worst, 4);
    EXPECT_EQ(decoder.read(nullptr, 0), 0u);
    EXPECT_FALSE(decoder.is_eof());
}

TEST_P(Mp3DecoderFiles, OutputDoesNotDependOnTheReadSize)
{
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    Mp3Decoder decoder(in);
    std::string whole = read_all(decoder, 1 << 20);
    unsigned unit = get_unit(decoder);
    for (unsigned chunk : {unit, 3 * unit + 1, 4607u, 44096u}) {
        decoder.rewind();
        EXPECT_EQ(read_all(decoder, chunk), whole) << chunk;
    }
    char small[3];
    decoder.rewind();
    EXPECT_EQ(decoder.read(small, unit - 1), 0u);
}

// Seeks into every frame of the stream, at a different sample of each, and to the samples also
// given.
void expect_seeks_match_sequential_read(const std::string &stream, unsigned frame,
                                        const std::vector<unsigned> &also = {})
{
    IO::Memory in(stream.data(), static_cast<unsigned>(stream.size()));
    Mp3Decoder decoder(in);
    std::string whole = read_all(decoder);
    unsigned unit = get_unit(decoder);
    const std::size_t span = 2 * frame * unit;
    std::vector<unsigned> targets = also;
    for (unsigned sample = 0; sample * unit < whole.size(); sample += frame + 37)
        targets.push_back(sample);
    for (const unsigned sample : targets) {
        ASSERT_LT(sample * unit, whole.size());
        decoder.seek(sample * unit);
        std::string part(span, '\0');
        part.resize(decoder.read(part.data(), static_cast<unsigned>(part.size())));
        EXPECT_TRUE(part == whole.substr(sample * unit, part.size())) << sample;
        EXPECT_EQ(part.size(), std::min(whole.size() - sample * unit, span)) << sample;
    }
}

TEST_P(Mp3DecoderFiles, SeekMatchesSequentialRead)
{
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    Mp3Decoder decoder(in);
    std::string whole = read_all(decoder);
    unsigned unit = get_unit(decoder);
    unsigned frame = GetParam().frame;
    for (unsigned sample : {0u, 1u, frame - 1, frame, frame + 1, 2 * frame, 7 * frame + 100,
                            20 * frame + 5, 40 * frame}) {
        for (unsigned extra : {0u, unit - 1}) {
            decoder.seek(sample * unit + extra);
            std::string rest = read_all(decoder);
            ASSERT_EQ(rest.size(), whole.size() - sample * unit) << sample;
            EXPECT_TRUE(rest == whole.substr(sample * unit)) << sample;
        }
    }
    decoder.seek(static_cast<unsigned>(whole.size()) + 10 * frame * unit);
    EXPECT_EQ(read_all(decoder), "");
    expect_seeks_match_sequential_read(data, frame);
}

TEST_P(Mp3DecoderFiles, SeekInAStreamCutMidwayMatchesSequentialRead)
{
    // The first frames may take main data from before the cut: they decode to nothing.
    expect_seeks_match_sequential_read(data.substr(data.size() / 3), GetParam().frame);
}

TEST_P(Mp3DecoderFiles, Id3v2TagIsSkippedEvenWithAFalseSyncInside)
{
    std::string tagged = id3v2_tag_with_false_sync() + data;
    IO::Memory plain_in(data.data(), static_cast<unsigned>(data.size()));
    IO::Memory tagged_in(tagged.data(), static_cast<unsigned>(tagged.size()));
    std::unique_ptr<SoundDecoder> plain = SoundDecoder::open_io(plain_in);
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(tagged_in);
    EXPECT_EQ(decoder->get_format(), plain->get_format());
    EXPECT_EQ(decoder->get_frequency(), plain->get_frequency());
    std::string whole = read_all(*plain);
    EXPECT_TRUE(read_all(*decoder) == whole);
    unsigned offset = 3000 * get_unit(*plain);
    decoder->seek(offset);
    EXPECT_TRUE(read_all(*decoder) == whole.substr(offset));
}

TEST_P(Mp3DecoderFiles, TruncatedInputDecodesWhatIsThere)
{
    for (std::size_t keep : {data.size() / 2, data.size() - 1, std::size_t(700)}) {
        IO::Memory in(data.data(), static_cast<unsigned>(keep));
        Mp3Decoder decoder(in);
        std::string out = read_all(decoder);
        EXPECT_GT(out.size(), 0u);
        EXPECT_EQ(decoder.read(out.data(), 64), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mp3DecoderFiles, ::testing::ValuesIn(fixtures()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Mp3Decoder, LameId3v2TagDoesNotChangeTheAudio)
{
    const Fixture &f = fixtures()[0];
    std::filesystem::path plain = make_mp3(f);
    std::filesystem::path tagged = fixture_dir() / "tagged.mp3";
    run("lame -t --quiet --add-id3v2 --pad-id3v2 --tt Title --ta Artist " +
        (fixture_dir() / "stereo44.wav").string() + " " + tagged.string());
    std::unique_ptr<SoundDecoder> a = SoundDecoder::open_file(plain.string());
    std::unique_ptr<SoundDecoder> b = SoundDecoder::open_file(tagged.string());
    EXPECT_TRUE(read_all(*a) == read_all(*b));
}

// Byte offset of a frame in a stream like the first fixture: MPEG-1 layer III at 128 kbit/s
// and 44.1 kHz, whose frames are 417 bytes and a padding byte.
std::size_t frame_offset(const std::string &mp3, unsigned frame)
{
    std::size_t at = 0;
    for (unsigned i = 0; i < frame; ++i)
        at += 417 + (static_cast<unsigned char>(mp3[at + 2]) >> 1 & 1);
    return at;
}

TEST(Mp3Decoder, SeekMatchesSequentialReadPastAFrameReachingTooFarBack)
{
    std::string data = read_bytes(make_mp3(fixtures()[0]));
    // The third frame's main data would begin 511 bytes back, before the second frame's (which
    // holds 381 bytes and begins a few bytes back): libmad decodes it to nothing.
    const unsigned char *second = reinterpret_cast<unsigned char *>(&data[frame_offset(data, 1)]);
    ASSERT_LT((second[4] << 1 | second[5] >> 7) + 381, 511);
    std::size_t side_info = frame_offset(data, 2) + 4;
    data[side_info] = '\xFF';
    data[side_info + 1] = static_cast<char>(data[side_info + 1] | 0x80);
    expect_seeks_match_sequential_read(data, 1152);
}

// A frame whose checksum is wrong decodes to nothing in a sequential read: seeks into it and past
// it count none of its samples.
TEST(Mp3Decoder, SeeksIntoAndPastAFrameThatDoesNotDecodeMatchSequentialRead)
{
    make_mp3(fixtures()[0]);
    std::filesystem::path path = fixture_dir() / "checksums.mp3";
    run("lame -t --quiet -p -b 128 " + (fixture_dir() / "stereo44.wav").string() + " " +
        path.string());
    std::string data = read_bytes(path);
    const unsigned damaged = 20;
    const unsigned frame = 1152;
    const unsigned unit = 4;
    data[frame_offset(data, damaged) + 4] ^= 0x55; // its checksum
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    Mp3Decoder decoder(in);
    const std::string whole = read_all(decoder);
    ASSERT_EQ(whole.size() % (frame * unit), 0u);
    // One frame fewer than the undamaged stream gives.
    const std::string intact = read_bytes(path);
    IO::Memory intact_in(intact.data(), static_cast<unsigned>(intact.size()));
    Mp3Decoder intact_decoder(intact_in);
    ASSERT_EQ(whole.size() + frame * unit, read_all(intact_decoder).size());
    for (unsigned sample : {(damaged - 1) * frame + 100, damaged * frame + 100}) {
        decoder.seek(sample * unit);
        EXPECT_TRUE(read_all(decoder) == whole.substr(sample * unit)) << sample;
    }
    expect_seeks_match_sequential_read(data, frame);
}

// Frames of another layer before the audio, as a stream cut out of a longer one may start with
// (a false frame sync in the data of a frame cut in two): libmad takes them for frames, and they
// decode to nothing. Seeks count none of their samples. A frame sync in data that is no audio,
// whose frame would run into the audio's first, is no frame: the next frame's header does not
// follow it.
TEST(Mp3Decoder, SeeksPastFalseFramesThatDoNotDecodeMatchSequentialRead)
{
    const std::string audio = read_bytes(make_mp3(fixtures()[0]));
    // MPEG-1 layer I at 128 kbit/s and 44.1 kHz, stereo: 136 bytes, 384 samples.
    const std::string checksummed = std::string("\xFF\xFE\x40\x00", 4) + std::string(132, '\0');
    const std::string unchecked = std::string("\xFF\xFF\x40\x00", 4) + std::string(132, '\xFF');
    // MPEG-1 layer III at 128 kbit/s: 417 bytes.
    const std::string unfollowed = std::string("\xFF\xFB\x90\x64", 4) + std::string(138, '\0');
    using Case = std::pair<const char *, std::string>;
    for (const auto &[name, false_frame] :
         {Case{"a wrong checksum", checksummed}, Case{"a forbidden allocation", unchecked},
          Case{"no frame after it", unfollowed}}) {
        SCOPED_TRACE(name);
        const std::string data = false_frame + audio;
        IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
        IO::Memory audio_in(audio.data(), static_cast<unsigned>(audio.size()));
        Mp3Decoder decoder(in);
        Mp3Decoder audio_decoder(audio_in);
        ASSERT_TRUE(read_all(decoder) == read_all(audio_decoder));
        expect_seeks_match_sequential_read(data, 1152);
    }
}

// Frames that a sequential read decodes to nothing leave the state of the decoder as the frames
// before them left it: seeks into the frames after them decode from that state too. Layer III
// frames at 24 kHz and below hold one granule, whose overlap and synthesis history come from
// the frame before; a layer I frame holds fewer samples than the synthesis filter.
TEST(Mp3Decoder, SeeksAfterFramesThatDoNotDecodeMatchSequentialRead)
{
    enum Damage {
        checksum,
        single_channel,
        allocations_too_large,
        allocation_of_15,
        sync_word,
        // Headers that libmad refuses, whose frames it skips.
        reserved_rate,
        bit_rate_15,
        reserved_version,
    };
    struct Case {
        const char *name;
        std::string data;
        unsigned frame;
        std::vector<std::pair<unsigned, Damage>> damaged;
    };
    // Noise, whose frames differ more than those of tones, where each frame depends on others.
    const auto encoded = [](Fixture f) {
        f.signal = "pinknoise";
        return read_bytes(make_mp3(f, 4));
    };
    Layer1Stream layer1;
    layer1.checksums = true;
    Layer1Stream layer1_unchecked;
    const std::vector<Case> cases = {
        {"layer III 24 kHz",
         encoded({"crc24", 24000, 2, 576, "lame -t --quiet -p -b 64"}),
         576,
         {{20, checksum}, {40, checksum}, {60, checksum}, {80, checksum}, {100, checksum}}},
        {"layer III 16 kHz mono",
         encoded({"crc16", 16000, 1, 576, "lame -t --quiet -p -m m -b 24"}),
         576,
         {{20, checksum}, {40, checksum}, {60, checksum}, {80, checksum}}},
        {"layer III 44.1 kHz, two in a row",
         encoded({"crc44", 44100, 2, 1152, "lame -t --quiet -p -b 128"}),
         1152,
         {{20, checksum}, {21, checksum}}},
        {"layer II, two in a row",
         encoded({"crc2", 44100, 2, 1152, "twolame --quiet -p -b 192"}),
         1152,
         {{20, checksum}, {21, checksum}}},
        // Further back than the frames whose start a seek keeps.
        {"layer II, six in a row",
         encoded({"crc2", 44100, 2, 1152, "twolame --quiet -p -b 192"}),
         1152,
         {{20, checksum},
          {21, checksum},
          {22, checksum},
          {23, checksum},
          {24, checksum},
          {25, checksum}}},
        {"layer I", make_layer1(layer1, 150), 384, {{30, checksum}}},
        {"layer I, two in a row", make_layer1(layer1, 150), 384, {{40, checksum}, {41, checksum}}},
        {"layer II, single channel at 256 kbit/s",
         encoded({"l2at256", 44100, 2, 1152, "twolame --quiet -b 256"}),
         1152,
         {{50, single_channel}}},
        // After it libmad takes a frame only where the next one's header follows it.
        {"layer II, allocations past its end",
         encoded({"l2at192", 44100, 2, 1152, "twolame --quiet -b 192"}),
         1152,
         {{40, allocations_too_large}, {42, sync_word}}},
        {"layer I, an allocation of 15",
         make_layer1(layer1_unchecked, 150),
         384,
         {{30, allocation_of_15}}},
        // The frame before keeps in the reservoir the main data that the refused frame's side
        // information asks for, which the frame after it may not find there.
        {"layer III 24 kHz, headers that libmad refuses",
         encoded({"l3at64", 24000, 2, 576, "lame -t --quiet -b 64"}),
         576,
         {{3, reserved_rate},
          {13, reserved_rate},
          {23, bit_rate_15},
          {33, reserved_version},
          {43, reserved_rate},
          {53, bit_rate_15},
          {63, reserved_rate}}},
        {"layer III, a frame sync lost after a frame in step",
         encoded({"l3at128", 44100, 2, 1152, "lame -t --quiet -b 128"}),
         1152,
         {{30, sync_word}}},
        {"layer II, a frame that loses sync and six that do not decode",
         encoded({"l2at256", 44100, 2, 1152, "twolame --quiet -b 256"}),
         1152,
         {{20, allocations_too_large},
          {22, sync_word},
          {40, single_channel},
          {41, single_channel},
          {42, single_channel},
          {43, single_channel},
          {44, single_channel},
          {45, single_channel}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        const std::vector<std::size_t> offsets = frame_offsets(data);
        for (const auto &[frame, damage] : c.damaged) {
            const std::size_t at = offsets.at(frame);
            switch (damage) {
            case checksum:
                data[at + 4] ^= 0x55;
                break;
            case single_channel:
                data[at + 3] = static_cast<char>(data[at + 3] | 0xC0);
                break;
            case allocations_too_large:
                std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at) + 4, 8, '\xFF');
                break;
            case allocation_of_15:
                data[at + 4] = static_cast<char>(data[at + 4] | 0xF0);
                break;
            case sync_word:
                data[at] = '\0';
                break;
            case reserved_rate:
                data[at + 2] = static_cast<char>(data[at + 2] | 0x0C);
                break;
            case bit_rate_15:
                data[at + 2] = static_cast<char>(data[at + 2] | 0xF0);
                break;
            case reserved_version:
                data[at + 1] = static_cast<char>((data[at + 1] & ~0x18) | 0x08);
                break;
            }
        }
        IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
        IO::Memory intact_in(c.data.data(), static_cast<unsigned>(c.data.size()));
        Mp3Decoder decoder(in);
        Mp3Decoder intact(intact_in);
        ASSERT_LT(read_all(decoder).size(), read_all(intact).size()) << "no frame was dropped";
        // The first samples of a frame are those its history shapes: the starts of the frames
        // about each damaged one.
        std::vector<unsigned> starts;
        for (const auto &[frame, damage] : c.damaged)
            for (unsigned near = frame - 3; near <= frame + 3; ++near)
                starts.push_back(near * c.frame);
        expect_seeks_match_sequential_read(data, c.frame, starts);
    }
}

std::string decode(const std::string &data)
{
    IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
    Mp3Decoder decoder(in);
    return read_all(decoder);
}

// Free format, a bit rate that libmad measures up to the next frame header it finds: the main
// data of this stream's frames holds false frame syncs.
const Fixture free_format{"free400",           44100, 2, 1152, "lame --quiet --freeformat -b 400",
                          "pinknoise sine 330"};

std::string free_format_stream()
{
    return read_bytes(make_mp3(free_format, 1.5));
}

TEST(Mp3Decoder, SeeksInAFreeFormatStreamMatchSequentialRead)
{
    expect_seeks_match_sequential_read(free_format_stream(), 1152);
}

// A header whose bit rate index is damaged to 0 is of free format: libmad measures a bit rate
// there, up to the next header in its buffer, and takes it for the next such header in step
// with the frames, where a frame of another size then ends in the wrong place.
TEST(Mp3Decoder, SeeksAroundHeadersOfAFreeBitRateMatchSequentialRead)
{
    // The decoder's buffer holds 16384 bytes, the last 8 of which libmad does not look at for
    // a header: frames 192 bytes long, the one damaged ends past them.
    constexpr unsigned at_buffer_end = 16384 / 192;
    struct Case {
        const char *name;
        Fixture fixture;
        unsigned frame;
        unsigned damaged;
        // Where a second one is damaged, the first frame from here on of another size.
        unsigned second_from;
    };
    const Fixture l3at64{"l3at64", 24000, 2, 576, "lame -t --quiet -b 64", "pinknoise"};
    for (const Case &c : {
             Case{"one", l3at64, 576, 40, 0},
             Case{"one whose next header lies past the decoder's first buffer", l3at64, 576,
                  at_buffer_end, 0},
             Case{"two, in frames of several sizes",
                  {"vbr44", 44100, 2, 1152, "lame -t --quiet -V 2", "pinknoise sine 330"},
                  1152,
                  20,
                  40},
         }) {
        SCOPED_TRACE(c.name);
        std::string data = read_bytes(make_mp3(c.fixture, 4));
        const std::vector<std::size_t> offsets = frame_offsets(data);
        const auto size = [&](unsigned frame) {
            return offsets.at(frame + 1) - offsets.at(frame);
        };
        std::vector<unsigned> damaged = {c.damaged};
        for (unsigned frame = c.second_from; c.second_from && damaged.size() == 1; ++frame)
            if (size(frame) != size(c.damaged))
                damaged.push_back(frame);
        std::vector<unsigned> near;
        for (const unsigned frame : damaged) {
            data[offsets[frame] + 2] = static_cast<char>(data[offsets[frame] + 2] & 0x0F);
            for (unsigned from = frame - 3; from <= frame + 3; ++from)
                near.push_back(from * c.frame);
        }
        expect_seeks_match_sequential_read(data, c.frame, near);
    }
}

// Frames of one channel, or of another layer, between frames of two channels: a seek into the
// stretch and a read on past it give what a sequential read gives, the second channel's state
// from before the stretch included.
TEST(Mp3Decoder, ReadingOnFromAStretchOfOtherFramesMatchesSequentialRead)
{
    struct Case {
        const char *name;
        Fixture around;
        Fixture stretch;
    };
    for (const Case &c : {
             Case{"layer II, one channel",
                  {"l2stereo", 44100, 2, 1152, "twolame --quiet -m s -b 192", "pinknoise"},
                  {"l2mono", 44100, 1, 1152, "twolame --quiet -m m -b 128", "pinknoise"}},
             Case{"layer III, one channel",
                  {"l3stereo", 44100, 2, 1152, "lame -t --quiet -b 128", "pinknoise"},
                  {"l3mono", 44100, 1, 1152, "lame -t --quiet -m m -b 64", "pinknoise"}},
             Case{"layer II between layer III",
                  {"l3stereo", 44100, 2, 1152, "lame -t --quiet -b 128", "pinknoise"},
                  {"l2stereo", 44100, 2, 1152, "twolame --quiet -m s -b 192", "pinknoise"}},
         }) {
        SCOPED_TRACE(c.name);
        const std::string around = read_bytes(make_mp3(c.around));
        const std::string stretch = read_bytes(make_mp3(c.stretch));
        const std::vector<std::size_t> a = frame_offsets(around);
        const std::vector<std::size_t> s = frame_offsets(stretch);
        // Frames 0 to 29, 30 to 59 of the stretch, then 30 to 59.
        const std::string data = around.substr(0, a.at(30)) + stretch.substr(s[30], s[60] - s[30]) +
                                 around.substr(a[30], a.at(60) - a[30]);
        const std::string whole = decode(data);
        IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
        Mp3Decoder decoder(in);
        for (const unsigned sample : {31 * 1152 + 5, 45 * 1152 + 700, 59 * 1152 + 1151}) {
            decoder.seek(sample * 4);
            EXPECT_TRUE(read_all(decoder) == whole.substr(sample * 4)) << sample;
        }
    }
}

// Counts the bytes that reads below give, and where seeks move the stream.
struct CountingStream : IO::TestStream {
    explicit CountingStream(const std::string &data)
        : TestStream(data, IO::M_READ)
    {}

    IO::SeekOffset seek(IO::SeekOffset offset, IO::SeekType type) override
    {
        moves.push_back(TestStream::seek(offset, type));
        return moves.back();
    }

    std::vector<IO::SeekOffset> moves;
    std::size_t bytes = 0;

protected:
    unsigned do_read(char *bytes_read, unsigned size) override
    {
        const unsigned n = TestStream::do_read(bytes_read, size);
        bytes += n;
        return n;
    }
};

// A seek reads the stream once up to its target, and restarts decoding no further back than
// the target's state needs: at the frame before it, for the filter of synthesis, and for layer
// III at the frame where that frame's main data starts.
TEST(Mp3Decoder, ASeekReadsTheStreamOnceAndRestartsWhereTheTargetsStateStarts)
{
    for (const Fixture &f :
         {Fixture{"l3long", 44100, 2, 1152, "lame -t --quiet -b 128", "pinknoise"},
          Fixture{"l2long", 44100, 2, 1152, "twolame --quiet -b 192", "pinknoise"}}) {
        SCOPED_TRACE(f.name);
        const std::string data = read_bytes(make_mp3(f, 10));
        const std::vector<std::size_t> offsets = frame_offsets(data);
        const auto target = static_cast<unsigned>(offsets.size() * 4 / 5);
        unsigned restart = target - 1;
        if (std::string(f.encoder).starts_with("lame")) {
            // Where the main data that its 9-bit main data begin points to lies, in the bytes
            // after the 4 bytes of header and 32 of side information of each frame.
            const auto byte = [&](std::size_t at) {
                return static_cast<unsigned char>(data[at]);
            };
            const unsigned side = static_cast<unsigned>(offsets[restart]) + 4;
            for (unsigned back = byte(side) << 1 | byte(side + 1) >> 7; back > 0;) {
                --restart;
                const auto space =
                    static_cast<unsigned>(offsets[restart + 1] - offsets[restart] - 36);
                back -= std::min(back, space);
            }
            ASSERT_LT(restart, target - 1) << "no main data from before the frame";
        }
        CountingStream in(data);
        Mp3Decoder decoder(in);
        in.moves.clear();
        in.bytes = 0;
        decoder.seek((target * 1152 + 100) * 4);
        EXPECT_EQ(in.moves, (std::vector<IO::SeekOffset>{0, IO::SeekOffset(offsets[restart])}));
        // Up to the target and a buffer's worth after it, and a buffer from the restart: far
        // less than twice the bytes before the target.
        EXPECT_LT(in.bytes, offsets[target] * 3 / 2);
        EXPECT_TRUE(read_all(decoder) == decode(data).substr((target * 1152 + 100) * 4));
    }
}

// Whatever a read of the stream below gives, the decoder fills its buffer as far as it goes: the
// output depends only on the bytes, also where libmad measures a free bit rate, which it does
// up to the end of its buffer.
TEST(Mp3Decoder, OutputDoesNotDependOnTheBytesAReadGives)
{
    for (const std::string &data : {read_bytes(make_mp3(fixtures()[0])),
                                    read_bytes(make_mp3(fixtures()[3])), free_format_stream()}) {
        const std::string whole = decode(data);
        for (const unsigned most : {700u, 97u}) {
            IO::TestStream in(data, IO::M_READ);
            in.max_read = most;
            Mp3Decoder decoder(in);
            EXPECT_TRUE(read_all(decoder) == whole) << most;
        }
    }
}

// A frame is taken as the first where a frame of its kind follows it, of its version, layer,
// sample rate and channel count, or where it ends with the data. A free-format frame's length
// is measured up to the next header: the header after that one tells.
TEST(Mp3Decoder, TheFirstFrameIsOneOfItsStream)
{
    const std::string stereo = read_bytes(make_mp3(fixtures()[0]));
    const std::string mono =
        read_bytes(make_mp3({"mono44", 44100, 1, 1152, "lame -t --quiet -m m -b 64"}));
    const std::string one_frame = stereo.substr(0, frame_offsets(stereo).at(1));
    EXPECT_TRUE(decode(one_frame) == decode(stereo).substr(0, 1152 * 4));
    // MPEG-1 layer III joint stereo at 44.1 kHz, 417 bytes: of 128 kbit/s, and of a free bit
    // rate measured up to a header 417 bytes on.
    const std::string false_stereo = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\x11');
    const std::string false_free = std::string("\xFF\xFB\x00\x64", 4) + std::string(413, '\0');
    const std::string behind_stereo = false_stereo + mono;
    IO::Memory behind(behind_stereo.data(), static_cast<unsigned>(behind_stereo.size()));
    Mp3Decoder decoder(behind);
    EXPECT_EQ(decoder.get_format(), FORMAT_MONO16);
    EXPECT_TRUE(read_all(decoder) == decode(mono));
    EXPECT_TRUE(decode(false_free + stereo) == decode(stereo));
}

// An encoder's Info frame holds no audio: it is delivered as a frame of silence.
TEST(Mp3Decoder, AnInfoFrameIsAFrameOfSilence)
{
    const Fixture &f = fixtures()[0];
    const std::filesystem::path plain = make_mp3(f);
    const std::filesystem::path with_info = fixture_dir() / "info.mp3";
    run("lame --quiet -b 128 " + (fixture_dir() / "stereo44.wav").string() + " " +
        with_info.string());
    std::unique_ptr<SoundDecoder> a = SoundDecoder::open_file(plain.string());
    std::unique_ptr<SoundDecoder> b = SoundDecoder::open_file(with_info.string());
    EXPECT_TRUE(read_all(*b) == std::string(1152 * 4, '\0') + read_all(*a));
}

TEST(Mp3Decoder, NoFrameIsNoMp3Data)
{
    for (std::string text :
         {std::string("ID3"), std::string("\xFF\xFB"),
          std::string("ID3\x03\0\0\0\0\0\x05hello", 15), std::string(5000, '\xFF')}) {
        IO::Memory in(text.data(), static_cast<unsigned>(text.size()));
        try {
            Mp3Decoder decoder(in);
            ADD_FAILURE() << "decoded " << text.size();
        } catch (const mp3_error &) {
            ADD_FAILURE() << "mp3_error";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "no mp3 data");
        }
    }
}

TEST(Mp3Decoder, ConvertsFixedPointSamples)
{
    struct Case {
        std::int32_t in;
        short out;
    };
    for (Case c : std::vector<Case>{{0, 0},
                                    {0x0FFFF000, 32767},
                                    {0x0FFFFFFF, 32767},
                                    {0x10000000, 32767},
                                    {0x7FFFFFFF, 32767},
                                    {-0x10000000, -32768},
                                    {-0x7FFFFFFF - 1, -32768},
                                    {0x2000, 1},
                                    {0x0FFF, 0},
                                    {0x1000, 1},
                                    {-0x2000, -1},
                                    {-0x0FFFFFFF, -32768}})
        EXPECT_EQ(Mp3Decoder::convert_sample(c.in), c.out) << c.in;
}

TEST(Mp3Decoder, ErrorMessage)
{
    EXPECT_STREQ(mp3_error("mad_frame_decode", 49).what(), "mad_frame_decode: 49");
}

} // namespace
} // namespace Qor::AL
