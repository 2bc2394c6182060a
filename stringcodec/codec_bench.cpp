/*
 * Measures how fast long texts are encoded and decoded through the codecs' string calls, and for
 * Latin-1 through decode into a reused string. The sample texts are built once and shared by the
 * benchmarks. The encode and decode helpers take any codec and report their rate in code points,
 * while the Latin-1 benchmark reports bytes.
 */
#include "stringcodec/codec.h"
#include "stringcodec/iso2022jp.h"
#include "stringcodec/iso88591.h"
#include "stringcodec/utf16.h"

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

// The codecs that go through the shared encode and decode loops, the stateful ones among them.

namespace {

using namespace Qor::StringCodec;

// About a million code points of ASCII with Japanese, as a Japanese text mixes them.
const ustring &sample_code_points()
{
    // The static is filled on the first call, which the benchmarks make before their timed loops,
    // so building it is not measured.
    static const ustring text = [] {
        const ustring sentence = {'T', 'o',    'k',    'y',    'o',    ' ', 0x6771, 0x4EAC,
                                  ' ', 0x65E5, 0x672C, 0x8A9E, 0x3002, ' ', 'Y',    'e',
                                  'n', ' ',    0xA5,   '1',    '0',    '0', '.',    '\n'};
        ustring all;
        // Only whole sentences are added, so the text ends slightly over the limit: 43691 copies
        // of 24 code points make 1048584.
        while (all.size() < (1u << 20))
            all += sentence;
        return all;
    }();
    return text;
}

// About a million bytes of Latin-1.
const std::string &latin1_text()
{
    static const std::string text = [] {
        // The literal is split before the f, which would otherwise be read as another hex digit of
        // the \xE9 escape.
        const std::string sentence = "Voix ambigu\xEB d'un c\xF6ur qui au z\xE9phyr pr\xE9"
                                     "f\xE8re les jattes de kiwis.\n";
        std::string all;
        while (all.size() < (1u << 20))
            all += sentence;
        return all;
    }();
    return text;
}

void set_code_points(benchmark::State &state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sample_code_points().size()));
}

void encode(benchmark::State &state, const Codec &codec)
{
    const ustring &in = sample_code_points();
    // One encoder serves all iterations, so each starts in the state that the previous
    // encode_string and its sync left.
    auto encoder = codec.create_encoder();
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder->encode_string(in));
    set_code_points(state);
}

void decode(benchmark::State &state, const Codec &codec)
{
    const std::string in = codec.create_encoder()->encode_string(sample_code_points());
    for (auto _ : state) {
        // A new decoder for each iteration keeps state from carrying over from the end of the
        // previous pass; creating it is part of the measured time.
        auto decoder = codec.create_decoder();
        benchmark::DoNotOptimize(decoder->decode_string(in));
    }
    set_code_points(state);
}

void BM_Iso2022JpEncode(benchmark::State &state)
{
    encode(state, Iso2022Jp());
}

void BM_Iso2022JpDecode(benchmark::State &state)
{
    decode(state, Iso2022Jp());
}

void BM_Utf16Encode(benchmark::State &state)
{
    // A fresh encoder each time: the first call writes the byte order mark.
    const ustring &in = sample_code_points();
    const Utf16 codec(THROW_ON_ERROR, Utf16::LITTLE);
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.create_encoder()->encode_string(in));
    set_code_points(state);
}

void BM_Utf16Decode(benchmark::State &state)
{
    decode(state, Utf16());
}

void BM_Latin1Decode(benchmark::State &state)
{
    const std::string &in = latin1_text();
    Iso88591::Decoder decoder;
    ustring out;
    for (auto _ : state) {
        // Clearing instead of making a new string lets later iterations reuse the storage, so that
        // allocation weighs little in the result.
        out.clear();
        decoder.decode(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.size()));
}

} // namespace

BENCHMARK(BM_Iso2022JpEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iso2022JpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latin1Decode)->Unit(benchmark::kMillisecond);
