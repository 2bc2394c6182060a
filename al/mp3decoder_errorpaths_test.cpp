#include "al/mp3decoder.h"
#include "al/testsounds.h"
#include "io/memory.h"
#include "strings/testing/allocationhooks.h"

#include <cstddef>
#include <memory>
#include <string>

#include <gtest/gtest.h>

// Every allocation of a seek made to fail in turn: the decoder must then read on from where it
// was, and a seek made again must land where an untouched decoder's does.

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

class Mp3DecoderErrorPaths : public ::testing::TestWithParam<Fixture> {};

TEST_P(Mp3DecoderErrorPaths, ASeekThatThrowsLeavesTheDecoderWhereItWas)
{
    const std::string data = read_bytes(make_mp3(GetParam()));
    const unsigned frame = GetParam().frame;
    const unsigned unit = 2 * GetParam().channels;
    const unsigned span = 3 * frame * unit;
    // Read up to a point inside a frame, then seek back, forward, and to the start.
    for (const unsigned read_before : {0u, 5 * frame * unit + 6 * unit}) {
        for (const unsigned target : {0u, 2 * frame * unit + 10 * unit, 30 * frame * unit}) {
            SCOPED_TRACE(testing::Message() << "read " << read_before << " seek " << target);
            const auto decoding = [&] {
                auto d = std::make_unique<Decoding>(data);
                read_some(d->decoder, read_before);
                return d;
            };
            const std::string next = read_some(decoding()->decoder, span);
            auto untouched = decoding();
            untouched->decoder.seek(target);
            const std::string after_seek = read_some(untouched->decoder, span);
            AllocationHooks::fail_each_in_turn(
                decoding, [&](auto &d) { d->decoder.seek(target); },
                [&](auto &d, std::size_t) {
                    EXPECT_TRUE(read_some(d->decoder, span) == next);
                    d->decoder.seek(target);
                    EXPECT_TRUE(read_some(d->decoder, span) == after_seek);
                });
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mp3DecoderErrorPaths, ::testing::ValuesIn(fixtures()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Qor::AL
