#include "al/mp3decoder.h"
#include "al/testframes.h"
#include "al/testsounds.h"
#include "io/bufferedfile.h"
#include "io/memory.h"
#include "io/teststream.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <algorithm>
#include <gtest/gtest.h>

// Every allocation of a seek made to fail in turn: the decoder must then read on from where it
// was, and a seek made again must land where an untouched decoder's does. Every allocation of
// reading a file to its end made to fail in turn: reading on must give every sample once.

namespace Qor::AL {
namespace {

using namespace Test;
using Testing::AllocationHooks;

struct Decoding {
    explicit Decoding(const std::string &data)
        : in(data.data(), static_cast<unsigned>(data.size()))
        , decoder(in)
    {}
    IO::Memory in;
    Mp3Decoder decoder;
};

std::string read_some(SoundDecoder &decoder, unsigned size)
{
    std::string bytes(size, '\0');
    bytes.resize(decoder.read(bytes.data(), size));
    return bytes;
}

// Until the decoder has refilled its input buffer, and three frames more: the stream's
// position matters from the refill on, and a failed seek restores the buffer.
std::string read_past_refill(Decoding &d, unsigned frame_bytes)
{
    const IO::SeekOffset position = d.in.tell();
    std::string bytes;
    for (std::string piece;
         d.in.tell() == position && !(piece = read_some(d.decoder, frame_bytes)).empty();)
        bytes += piece;
    return bytes + read_some(d.decoder, 3 * frame_bytes);
}

// Delivers at most max bytes a read.
struct LimitedStream : IO::TestStream {
    LimitedStream(const std::string &data, unsigned max)
        : TestStream(data, IO::M_READ)
    {
        max_read = max;
    }
};

// A decoder whose read delivered samples before the stream below failed, and holds the error
// for the next read.
struct HoldingAnError {
    explicit HoldingAnError(const std::string &data)
        : below(data, 700)
        , decoder(below)
    {
        // Reads that end inside frames, up to the one that refills the decoder's input.
        below.fail_at_call = below.calls + 1;
        while (below.calls < below.fail_at_call && !read_some(decoder, 65536).empty()) {
        }
        EXPECT_GE(below.calls, below.fail_at_call) << "no failure held";
        below.fail_at_call = 0;
    }
    LimitedStream below;
    Mp3Decoder decoder;
};

std::string read_to_end(SoundDecoder &decoder)
{
    std::string bytes;
    for (std::string piece; !(piece = read_some(decoder, 65536)).empty();)
        bytes += piece;
    return bytes;
}

class Mp3DecoderErrorPaths : public ::testing::TestWithParam<Fixture> {};

TEST_P(Mp3DecoderErrorPaths, ASeekThatThrowsLeavesTheDecoderWhereItWas)
{
    const std::string data = read_bytes(make_mp3(GetParam()));
    const unsigned frame = GetParam().frame;
    const unsigned unit = 2 * GetParam().channels;
    const unsigned span = 3 * frame * unit;
    const unsigned far = 30 * frame * unit;
    // Read up to a point inside a frame, then seek back, forward, and to the start.
    for (const unsigned read_before : {0u, 5 * frame * unit + 6 * unit}) {
        for (const unsigned target : {0u, 2 * frame * unit + 10 * unit, far}) {
            SCOPED_TRACE(testing::Message() << "read " << read_before << " seek " << target);
            const auto decoding = [&] {
                auto d = std::make_unique<Decoding>(data);
                read_some(d->decoder, read_before);
                return d;
            };
            // Past the input buffer that a failed seek restores, the stream's position
            // matters; decoding that far costs, so once, after the seek that moves it most.
            const bool past_refill = read_before == 0 && target == far;
            const auto read_on = [&](Decoding &d) {
                return past_refill ? read_past_refill(d, frame * unit) : read_some(d.decoder, span);
            };
            const auto first = decoding();
            const IO::SeekOffset position = first->in.tell();
            const std::string next = read_on(*first);
            auto untouched = decoding();
            untouched->decoder.seek(target);
            const std::string after_seek = read_some(untouched->decoder, span);
            const std::size_t walked = AllocationHooks::fail_each_in_turn(
                decoding, [&](auto &d) { d->decoder.seek(target); },
                [&](auto &d, std::size_t) {
                    EXPECT_EQ(d->in.tell(), position) << "the stream's position";
                    EXPECT_TRUE(read_on(*d) == next);
                    d->decoder.seek(target);
                    EXPECT_TRUE(read_some(d->decoder, span) == after_seek);
                });
            EXPECT_GT(walked, 0u);
        }
    }
}

// The read that finds the file's end fails where telling that end runs out of memory, with
// samples written before it in the call or none.
TEST_P(Mp3DecoderErrorPaths, AFileReadToItsEndAfterAFailureGivesEverySampleOnce)
{
    // The stream again and again, longer than the decoder's input buffer, whose first filling
    // would otherwise find the end.
    const std::string path = (fixture_dir() / (std::string(GetParam().name) + "s.mp3")).string();
    {
        const std::string once = read_bytes(make_mp3(GetParam()));
        std::string repeated;
        while (repeated.size() < 40000)
            repeated += once;
        std::ofstream(path, std::ios::binary) << repeated;
    }
    const std::string whole = [&] {
        IO::BufferedFile in(path);
        Mp3Decoder decoder(in);
        return read_to_end(decoder);
    }();
    struct FileDecoding {
        explicit FileDecoding(const std::string &path, std::size_t size)
            : in(path)
            , decoder(in)
            , pcm(size, '\0')
        {}
        IO::BufferedFile in;
        Mp3Decoder decoder;
        // Allocated before: only the decoder and its stream allocate while reading.
        std::string pcm;
        std::size_t count = 0;
    };
    for (const unsigned chunk : {2 * GetParam().channels, 65536u}) {
        SCOPED_TRACE(testing::Message() << "reads of " << chunk);
        const auto read_on = [&](FileDecoding &d) {
            while (const unsigned n = d.decoder.read(
                       d.pcm.data() + d.count,
                       static_cast<unsigned>(std::min<std::size_t>(chunk, d.pcm.size() - d.count))))
                d.count += n;
        };
        const std::size_t walked = AllocationHooks::fail_each_in_turn(
            [&] { return std::make_unique<FileDecoding>(path, whole.size() + 65536); },
            [&](auto &d) { read_on(*d); },
            [&](auto &d, std::size_t) {
                // An error held for the next read comes first.
                try {
                    read_on(*d);
                } catch (const std::bad_alloc &) {
                    read_on(*d);
                }
                EXPECT_EQ(d->count, whole.size());
                EXPECT_TRUE(d->pcm.compare(0, d->count, whole) == 0)
                    << d->count << " bytes instead of " << whole.size();
            });
        EXPECT_GT(walked, 0u);
    }
}

// Over a stream that delivers less than a frame or two a read and fails once at each of its
// calls in turn, as a disk that fails for a moment: the decoder keeps the bytes it held, and
// reading on gives every sample once. A stretch of zeros, as in a damaged file, makes the
// decoder look for the next frame, which it may find early in its buffer: the bytes it keeps
// then move onto themselves.
TEST_P(Mp3DecoderErrorPaths, ReadsOverAStreamThatFailsOnceGiveEverySampleOnce)
{
    constexpr unsigned read_size = 700;
    constexpr unsigned damage_at = 3000;
    constexpr unsigned damage = 1200;
    std::string data = read_bytes(make_mp3(GetParam()));
    data.insert(damage_at, damage, '\0');
    const unsigned frame_bytes = 2 * GetParam().channels * GetParam().frame;
    struct StreamDecoding {
        explicit StreamDecoding(const std::string &data)
            : below(data, read_size)
            , decoder(below)
        {}
        LimitedStream below;
        Mp3Decoder decoder;
        std::string pcm;
        int failures = 0;

        // Until the stream has passed position or the output has reached size, from the start
        // where asked. A read gives nothing only at the end: an error held for the next read
        // comes from that read.
        void read_on(IO::SeekOffset position, std::size_t size, bool from_start = false)
        {
            try {
                if (from_start)
                    decoder.rewind();
                while (below.position < position || pcm.size() < size) {
                    const std::string piece = read_some(decoder, 4096);
                    if (piece.empty()) {
                        EXPECT_EQ(below.position, IO::SeekOffset(below.data.size()))
                            << "nothing read before the end";
                        return;
                    }
                    pcm += piece;
                }
            } catch (const IO::TestStream::failure &) {
                ++failures;
            }
        }
    };
    // Past the first filling of the decoder's input buffer too, from a rewind, which the walk
    // sees, where the constructor's reads it would not.
    const IO::SeekOffset past_damage = damage_at + damage + 2 * read_size + 16384;
    const std::string expected = [&] {
        StreamDecoding d(data);
        d.read_on(past_damage, 0);
        d.read_on(0, d.pcm.size() + 12 * frame_bytes);
        return d.pcm;
    }();
    const unsigned walked = IO::fail_each_call_in_turn(
        [&] { return std::make_unique<StreamDecoding>(data); },
        [&](auto &d) { d->read_on(past_damage, 0, true); },
        [&](auto &d) {
            // An error held for the next read comes first.
            if (d->failures == 0)
                d->read_on(0, expected.size());
            d->read_on(0, expected.size());
            EXPECT_EQ(d->failures, 1) << "the error of the stream told once";
            EXPECT_TRUE(d->pcm.compare(0, expected.size(), expected) == 0)
                << d->pcm.size() << " bytes for " << expected.size();
        });
    EXPECT_GT(walked, 0u);
}

// The first frame starts after junk early in the first buffer, of which only part of the frame
// arrives: the next refill moves the bytes it keeps onto themselves, and its read fails. From a
// rewind, which the walk sees, where the constructor's reads it would not.
TEST_P(Mp3DecoderErrorPaths, ARefillThatFailsAfterMovingItsBytesLosesNone)
{
    const std::string audio = read_bytes(make_mp3(GetParam()));
    const auto first_frame = static_cast<unsigned>(frame_offsets(audio).at(1));
    const std::string data = std::string(first_frame / 4, '\0') + audio;
    const unsigned frame_bytes = 2 * GetParam().channels * GetParam().frame;
    struct StreamDecoding {
        StreamDecoding(const std::string &data, unsigned read_size)
            : below(data, read_size)
            , decoder(below)
        {}
        LimitedStream below;
        Mp3Decoder decoder;
        std::string pcm;

        void read_on(std::size_t size)
        {
            while (pcm.size() < size) {
                const std::string piece = read_some(decoder, 4096);
                ASSERT_FALSE(piece.empty());
                pcm += piece;
            }
        }
    };
    const unsigned read_size = first_frame / 4 + first_frame / 2;
    const std::size_t size = 4 * frame_bytes;
    const std::string expected = [&] {
        StreamDecoding d(data, read_size);
        d.read_on(size);
        return d.pcm;
    }();
    const unsigned walked = IO::fail_each_call_in_turn(
        [&] { return std::make_unique<StreamDecoding>(data, read_size); },
        [&](auto &d) {
            d->decoder.rewind();
            d->read_on(size);
        },
        [&](auto &d) {
            d->read_on(size);
            EXPECT_TRUE(d->pcm.compare(0, size, expected, 0, size) == 0);
        });
    EXPECT_GT(walked, 3u);
}

// A seek that throws leaves an error that a read held for the next read in place.
TEST(Mp3DecoderHeldError, ASeekThatThrowsKeepsIt)
{
    const std::string data = read_bytes(make_mp3(fixtures()[0]));
    constexpr unsigned span = 8192;
    constexpr unsigned target = 40000;
    const auto after_error = [](HoldingAnError &h) {
        EXPECT_THROW(read_some(h.decoder, span), IO::TestStream::failure);
        return read_some(h.decoder, span);
    };
    const std::string next = [&] {
        HoldingAnError h(data);
        return after_error(h);
    }();
    const std::string after_seek = [&] {
        HoldingAnError h(data);
        h.decoder.seek(target);
        return read_some(h.decoder, span);
    }();
    const std::size_t walked = AllocationHooks::fail_each_in_turn(
        [&] { return std::make_unique<HoldingAnError>(data); },
        [&](auto &h) { h->decoder.seek(target); },
        [&](auto &h, std::size_t) {
            EXPECT_TRUE(after_error(*h) == next);
            h->decoder.seek(target);
            EXPECT_TRUE(read_some(h->decoder, span) == after_seek);
        });
    EXPECT_GT(walked, 0u);
}

// The error that a read held for the next read belonged to where reading was.
TEST(Mp3DecoderHeldError, ASeekDropsIt)
{
    const std::string data = read_bytes(make_mp3(fixtures()[0]));
    const auto first_samples = [&](SoundDecoder &decoder) {
        return read_some(decoder, 8192);
    };
    const std::string expected = [&] {
        IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
        Mp3Decoder decoder(in);
        return first_samples(decoder);
    }();
    HoldingAnError h(data);
    h.decoder.seek(0);
    EXPECT_TRUE(first_samples(h.decoder) == expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mp3DecoderErrorPaths, ::testing::ValuesIn(fixtures()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Qor::AL
