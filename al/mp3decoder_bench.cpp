// Decoding MP3 from memory to 16-bit PCM, and seeking near the end of a long file in each layer,
// with checksums and without: ours against mpg123 on the same files.

#include "al/mp3decoder.h"
#include "al/testlayer1.h"
#include "io/memory.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mpg123.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

const std::string bench_dir = "/tmp/qor_al_bench";

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Thirty seconds of stereo tones at 128 kbit/s, encoded once with sox and lame.
const std::string &long_mp3()
{
    static const std::string data = [] {
        const std::string dir = bench_dir;
        const std::string mp3 = dir + "/long.mp3";
        std::string command = "mkdir -p " + dir + " && test -s " + mp3 +
                              " || (sox -n -r 44100 -c 2 -b 16 " + dir +
                              "/long.wav synth 30 sine 440 pinknoise vol 0.3 && lame -t --quiet -b "
                              "128 " +
                              dir + "/long.wav " + mp3 + ")";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot make " + mp3);
        return read_file(mp3);
    }();
    return data;
}

// 160 seconds of a tone and noise, encoded once by the command given the input and output.
std::string encoded_160s(const std::string &name, const std::string &encoder)
{
    const std::string wav = bench_dir + "/160s.wav";
    const std::string mp3 = bench_dir + "/" + name;
    const std::string command = "mkdir -p " + bench_dir + " && (test -s " + wav +
                                " || sox -R -n -r 44100 -c 2 -b 16 " + wav +
                                " synth 160 sine 440 pinknoise vol 0.3) && (test -s " + mp3 +
                                " || " + encoder + " " + wav + " " + mp3 + ")";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make " + mp3);
    return read_file(mp3);
}

struct SeekFile {
    const char *name;
    std::string data;
    // Where the seeks go.
    unsigned seconds = 150;
};

// The same audio in each layer, with checksums and without; layer I, which no encoder here
// writes, of random samples; and the show's music.
const std::vector<SeekFile> &seek_files()
{
    static const std::vector<SeekFile> files = [] {
        Qor::AL::Test::Layer1Stream layer1;
        layer1.checksums = true;
        const unsigned layer1_frames = 160 * 44100 / 384;
        return std::vector<SeekFile>{
            {"layer III", encoded_160s("l3.mp3", "lame -t --quiet -b 128")},
            {"layer III, checksums", encoded_160s("l3crc.mp3", "lame -t --quiet -p -b 128")},
            {"layer II", encoded_160s("l2.mp2", "twolame --quiet -b 192")},
            {"layer II, checksums", encoded_160s("l2crc.mp2", "twolame --quiet -p -b 192")},
            {"layer I, checksums", Qor::AL::Test::make_layer1(layer1, layer1_frames)},
            {"the show's music", read_file(QOR_SOURCE_DIR "/data/hohdus-2k.mp3"), 90},
        };
    }();
    return files;
}

constexpr unsigned after_seek = 4608;

// Opens the file, seeks and decodes a little.
void BM_Mp3DecoderSeek(benchmark::State &state)
{
    const SeekFile &file = seek_files()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(file.name);
    std::vector<char> out(after_seek);
    for (auto _ : state) {
        Qor::IO::Memory in(file.data.data(), static_cast<unsigned>(file.data.size()));
        Qor::AL::Mp3Decoder decoder(in);
        decoder.seek(file.seconds * 44100 * 4);
        benchmark::DoNotOptimize(decoder.read(out.data(), after_seek));
    }
}
BENCHMARK(BM_Mp3DecoderSeek)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Of free format at 48 kHz: 301 frames whose main data begins 0 to 300 bytes back, of a byte
// each, then frames of no main data that begin 300 bytes back, whose main data the scan finds
// in the first ones.
std::string free_format_without_main_data(unsigned frames)
{
    std::string stream;
    for (unsigned i = 0; i < 301 + frames; ++i) {
        const bool first = i < 301;
        std::string frame(first ? 37 : 36, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        // Padded to 37 bytes, a free bit rate of 12 kbit/s.
        frame[2] = static_cast<char>(first ? 0x06 : 0x04);
        const unsigned begin = first ? i : 300;
        frame[4] = static_cast<char>(begin >> 1);
        frame[5] = static_cast<char>((begin & 1) << 7);
        stream += frame;
    }
    return stream;
}

// Past the end of the files above, and of a file of 100,000 layer III frames of 24 bytes
// (MPEG-2, 24 kHz, 8 kbit/s) and of 20,000 frames without main data: the scan of every frame.
const std::vector<SeekFile> &files_to_pass()
{
    static const std::vector<SeekFile> files = [] {
        std::vector<SeekFile> made(seek_files().begin(), seek_files().end() - 1);
        const std::string tiny = bench_dir + "/tiny.mp3";
        const std::string command = "mkdir -p " + bench_dir + " && (test -s " + tiny +
                                    " || (sox -R -n -r 24000 -c 1 -b 16 " + bench_dir +
                                    "/tiny.wav synth 2400 sine 300 pinknoise vol 0.3 && lame -t "
                                    "--quiet -b 8 --resample 24 -m m " +
                                    bench_dir + "/tiny.wav " + tiny + "))";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot make " + tiny);
        made.push_back({"layer III, 100,000 frames of 24 bytes", read_file(tiny)});
        made.push_back(
            {"free format, 20,000 frames without main data", free_format_without_main_data(20000)});
        return made;
    }();
    return files;
}

void BM_Mp3DecoderSeekPastTheEnd(benchmark::State &state)
{
    const SeekFile &file = files_to_pass()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(file.name);
    for (auto _ : state) {
        Qor::IO::Memory in(file.data.data(), static_cast<unsigned>(file.data.size()));
        Qor::AL::Mp3Decoder decoder(in);
        decoder.seek(std::numeric_limits<unsigned>::max() / 4 * 4);
        benchmark::DoNotOptimize(decoder.read(nullptr, 0));
    }
}
BENCHMARK(BM_Mp3DecoderSeekPastTheEnd)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// mpg123 reading the file from memory, with no index of its frames kept between seeks.
struct MemoryReader {
    const std::string *data;
    off_t position = 0;

    static ssize_t read(void *handle, void *buffer, size_t size)
    {
        auto *reader = static_cast<MemoryReader *>(handle);
        const auto left = static_cast<off_t>(reader->data->size()) - reader->position;
        const auto n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(size)));
        std::memcpy(buffer, reader->data->data() + reader->position, n);
        reader->position += static_cast<off_t>(n);
        return static_cast<ssize_t>(n);
    }
    static off_t seek(void *handle, off_t offset, int whence)
    {
        auto *reader = static_cast<MemoryReader *>(handle);
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? reader->position
                                                : static_cast<off_t>(reader->data->size());
        reader->position = base + offset;
        return reader->position;
    }
};

void BM_Mpg123Seek(benchmark::State &state)
{
    const SeekFile &file = seek_files()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(file.name);
    std::vector<unsigned char> out(after_seek);
    for (auto _ : state) {
        MemoryReader reader{&file.data};
        mpg123_handle *handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_replace_reader_handle(handle, &MemoryReader::read, &MemoryReader::seek, nullptr);
        mpg123_open_handle(handle, &reader);
        mpg123_seek(handle, file.seconds * 44100, SEEK_SET);
        std::size_t done = 0;
        mpg123_read(handle, out.data(), out.size(), &done);
        mpg123_delete(handle);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_Mpg123Seek)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Thirty seconds of tones, or the show's music.
const std::string &decoded_file(benchmark::State &state)
{
    static const std::string music = read_file(QOR_SOURCE_DIR "/data/hohdus-2k.mp3");
    state.SetLabel(state.range(0) == 0 ? "30 s of tones" : "the show's music");
    return state.range(0) == 0 ? long_mp3() : music;
}

void BM_Mp3Decoder(benchmark::State &state)
{
    const std::string &data = decoded_file(state);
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
BENCHMARK(BM_Mp3Decoder)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_Mpg123(benchmark::State &state)
{
    const std::string &data = decoded_file(state);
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
BENCHMARK(BM_Mpg123)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
