// Decoding a long MP3 from memory to 16-bit PCM: ours against mpg123 on the same file.

#include "al/mp3decoder.h"
#include "io/memory.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Thirty seconds of stereo tones at 128 kbit/s, encoded once with sox and lame.
const std::string &long_mp3()
{
    static const std::string data = [] {
        const std::string dir = "/tmp/qor_al_bench";
        const std::string mp3 = dir + "/long.mp3";
        std::string command = "mkdir -p " + dir + " && test -s " + mp3 +
                              " || (sox -n -r 44100 -c 2 -b 16 " + dir +
                              "/long.wav synth 30 sine 440 pinknoise vol 0.3 && lame -t --quiet -b "
                              "128 " +
                              dir + "/long.wav " + mp3 + ")";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot make " + mp3);
        std::ifstream in(mp3, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return data;
}

void BM_Mp3Decoder(benchmark::State &state)
{
    const std::string &data = long_mp3();
    std::vector<char> out(1 << 16);
    for (auto _ : state) {
        Qor::IO::Memory in(data.data(), static_cast<unsigned>(data.size()));
        Qor::AL::Mp3Decoder decoder(in);
        std::size_t total = 0;
        while (unsigned n = decoder.read(out.data(), static_cast<unsigned>(out.size())))
            total += n;
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(total));
    }
}
BENCHMARK(BM_Mp3Decoder)->Unit(benchmark::kMillisecond);

void BM_Mpg123(benchmark::State &state)
{
    const std::string &data = long_mp3();
    std::vector<unsigned char> out(1 << 16);
    for (auto _ : state) {
        mpg123_handle *handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_format_none(handle);
        mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        mpg123_feed(handle, reinterpret_cast<const unsigned char *>(data.data()), data.size());
        std::size_t total = 0;
        for (;;) {
            std::size_t done = 0;
            int result = mpg123_read(handle, out.data(), out.size(), &done);
            total += done;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_delete(handle);
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(total));
    }
}
BENCHMARK(BM_Mpg123)->Unit(benchmark::kMillisecond);

} // namespace
