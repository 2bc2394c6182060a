/*
 * Measures UTF-8 decoding and encoding of a large mixed text, once with the codec and once with
 * iconv as a yardstick. The text and its code points are built on first use and shared by the
 * benchmarks, which fetch them before their timed loops. Each loop reuses one converter and one
 * output buffer. Throughput is counted in UTF-8 bytes for both directions, so the figures can be
 * compared.
 */
#include "stringcodec/utf8.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <iconv.h>

namespace {

using Qor::StringCodec::ustring;
using Qor::StringCodec::Utf8;

// About 4 MB of UTF-8 from several scripts: mostly ASCII with Latin, Greek, Japanese and emoji.
const std::string &sample_text()
{
    static const std::string text = [] {
        const std::string paragraph =
            "The quick brown fox jumps over the lazy dog. Voix ambigu\xC3\xAB d'un c\xC5\x93ur "
            "qui au z\xC3\xA9phyr pr\xC3\xA9" "f\xC3\xA8re les jattes de kiwis. \xCE\x93\xCE\xB1"
            "\xCE\xB6\xCE\xAD\xCE\xB5\xCF\x82 \xCE\xBA\xCE\xB1\xE1\xBD\xB6 \xCE\xBC\xCF\x85"
            "\xCF\x81\xCF\x84\xCE\xB9\xE1\xBD\xB2\xCF\x82. \xE3\x81\x84\xE3\x82\x8D\xE3\x81"
            "\xAF\xE3\x81\xAB\xE3\x81\xBB\xE3\x81\xB8\xE3\x81\xA8 \xE6\x97\xA5\xE6\x9C\xAC"
            "\xE8\xAA\x9E \xF0\x9F\x98\x80\xF0\x9F\x8E\xB6\n";
        std::string all;
        // Only whole paragraphs are added, so the text ends a little past 4 MB and no character is
        // cut.
        while (all.size() < (4u << 20))
            all += paragraph;
        return all;
    }();
    return text;
}

const ustring &sample_code_points()
{
    static const ustring text = Utf8::Decoder().decode_string(sample_text());
    return text;
}

// One iconv conversion descriptor.
class Iconv {
public:
    Iconv(const char *to, const char *from)
        : cd_(iconv_open(to, from))
    {
        // Throwing from the constructor means that the destructor does not run, so an invalid
        // descriptor is not passed to iconv_close.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open");
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    ~Iconv() { iconv_close(cd_); }

    // Converts all of [in, in + size) into `out`, which must be large enough; returns the
    // number of bytes written.
    std::size_t convert(const char *in, std::size_t size, std::vector<char> &out)
    {
        // iconv takes a pointer to non-const input although it does not change the bytes.
        auto *in_ptr = const_cast<char *>(in);
        char *out_ptr = out.data();
        std::size_t out_left = out.size();
        // One call has to do it all: a full output buffer counts as a failure, just like malformed
        // input.
        if (iconv(cd_, &in_ptr, &size, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
            throw std::runtime_error("iconv");
        // iconv has lowered out_left by what it wrote.
        return out.size() - out_left;
    }

private:
    iconv_t cd_;
};

void set_bytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample_text().size()));
}

void BM_QorUtf8Decode(benchmark::State &state)
{
    const std::string &in = sample_text();
    Utf8::Decoder decoder;
    ustring out;
    for (auto _ : state) {
        // decode appends, so without this the output would grow with each round.
        out.clear();
        decoder.decode(in, out);
        // Makes the compiler treat the result as used, so that it cannot drop the work.
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

void BM_IconvUtf8Decode(benchmark::State &state)
{
    const std::string &in = sample_text();
    Iconv iconv("UCS-4LE", "UTF-8");
    // The worst case is ASCII, where each input byte becomes four.
    std::vector<char> out(in.size() * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconv.convert(in.data(), in.size(), out));
    set_bytes(state);
}

void BM_QorUtf8Encode(benchmark::State &state)
{
    const ustring &in = sample_code_points();
    Utf8::Encoder encoder;
    std::string out;
    for (auto _ : state) {
        out.clear();
        encoder.encode(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

void BM_IconvUtf8Encode(benchmark::State &state)
{
    const ustring &in = sample_code_points();
    Iconv iconv("UTF-8", "UCS-4LE");
    // UTF-8 needs at most four bytes per code point.
    std::vector<char> out(in.size() * 4);
    for (auto _ : state) {
        // The code points go in as raw memory, which matches UCS-4LE only if they are four bytes
        // wide and little-endian.
        benchmark::DoNotOptimize(iconv.convert(reinterpret_cast<const char *>(in.data()),
                                               in.size() * sizeof(in[0]), out));
    }
    set_bytes(state);
}

} // namespace

// Each codec benchmark is followed by its iconv counterpart, so the two results stand together.
BENCHMARK(BM_QorUtf8Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QorUtf8Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8Encode)->Unit(benchmark::kMillisecond);
