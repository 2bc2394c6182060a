/*
 * Measures how fast about 1 MiB of text is read through the library's streams, byte by byte, by
 * line, in one block, or a few bytes at scattered places, beside the standard library's buffers
 * and plain zlib doing the same work. The inputs are function-local statics, built on first use
 * and then shared: the compressed bytes and the file are both made from text(). The sequential
 * benchmarks set up a new stream in each iteration, because one pass uses it up, and report their
 * rate through set_bytes().
 */
#include "io/buffered.h"
#include "io/bufferedfile.h"
#include "io/memory.h"
#include "io/testdir.h"
#include "io/zlibcompressed.h"

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

using namespace Qor::IO;

const std::string &text()
{
    static const std::string text = [] {
        std::string lines;
        // Whole lines of 46 bytes are added until the limit is reached, so the text ends slightly
        // above it: 22796 lines, 1048616 bytes.
        while (lines.size() < (1 << 20))
            lines += "keyword 1 2.5 \"a string argument\" { nested; }\n";
        return lines;
    }();
    return text;
}

const std::string &compressed()
{
    static const std::string bytes = [] {
        // compressBound gives room for the worst case. compress2 takes size as the capacity and
        // replaces it with the length it wrote, to which the string is then cut.
        uLongf size = compressBound(text().size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(text().data()), text().size(), 9);
        out.resize(size);
        return out;
    }();
    return bytes;
}

const TestDir &directory()
{
    // Static, so that the directory lasts as long as the benchmarks that open the file in it.
    static const TestDir dir;
    return dir;
}

const std::string &text_file()
{
    static const std::string path = directory().create("text", text());
    return path;
}

void set_bytes(benchmark::State &state)
{
    // Counts uncompressed bytes for the zlib benchmarks as well, so that their rates compare with
    // the others. Called after the loop, when the iteration count is final.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text().size());
}

template <typename Stream>
void sum_bytes(Stream &stream)
{
    long sum = 0;
    for (int c; (c = stream.get()) != -1;)
        sum += c;
    // Without a use of the sum the compiler could drop the loop that is being measured.
    benchmark::DoNotOptimize(sum);
}

// Byte by byte, as the parsers read.
void memory_get(benchmark::State &state)
{
    for (auto _ : state) {
        Memory memory(text().data(), unsigned(text().size()));
        sum_bytes(memory);
    }
    set_bytes(state);
}

void buffered_get(benchmark::State &state)
{
    for (auto _ : state) {
        Memory memory(text().data(), unsigned(text().size()));
        Buffered buffered(memory, 8192);
        sum_bytes(buffered);
    }
    set_bytes(state);
}

void bufferedfile_get(benchmark::State &state)
{
    for (auto _ : state) {
        BufferedFile file(text_file());
        sum_bytes(file);
    }
    set_bytes(state);
}

// Where a few bytes are read next, out of the buffer's reach of the place before.
long next_place(long place)
{
    // Taking the remainder by the size less 16 leaves room for a full read of 16 bytes at any
    // place returned. With 1048616 bytes, the 26th step from 0 reaches 1064986 and wraps to 16386,
    // so a new round visits other places than the last.
    return (place + 40961) % (long(text().size()) - 16);
}

// A few bytes read at each of many places, as a decoder that skips what it does not need.
void bufferedfile_seek_and_read(benchmark::State &state)
{
    // Opened outside the loop, so that an iteration holds just one seek and one read. The result
    // is a time per pair, without a byte rate.
    BufferedFile file(text_file());
    char bytes[16];
    long place = 0;
    for (auto _ : state) {
        place = next_place(place);
        file.seek(place, S_BEG);
        benchmark::DoNotOptimize(file.read(bytes, 16));
    }
}

template <typename Buffer>
void sum_sbumpc(Buffer &buffer)
{
    long sum = 0;
    // c is an int, as sbumpc returns a byte 0xFF as 255, distinct from eof.
    for (int c; (c = buffer.sbumpc()) != std::char_traits<char>::eof();)
        sum += c;
    benchmark::DoNotOptimize(sum);
}

void stringbuf_sbumpc(benchmark::State &state)
{
    for (auto _ : state) {
        // std::stringbuf copies the text it is given, so each iteration includes that copy.
        std::stringbuf buffer(text(), std::ios::in);
        sum_sbumpc(buffer);
    }
    set_bytes(state);
}

void filebuf_sbumpc(benchmark::State &state)
{
    for (auto _ : state) {
        std::filebuf buffer;
        // Opening the file is part of the iteration, as it is in bufferedfile_get.
        buffer.open(text_file(), std::ios::in);
        sum_sbumpc(buffer);
    }
    set_bytes(state);
}

// The peer of bufferedfile_seek_and_read.
void filebuf_seek_and_read(benchmark::State &state)
{
    std::filebuf buffer;
    buffer.open(text_file(), std::ios::in);
    char bytes[16];
    long place = 0;
    for (auto _ : state) {
        place = next_place(place);
        buffer.pubseekpos(place, std::ios::in);
        benchmark::DoNotOptimize(buffer.sgetn(bytes, 16));
    }
}

void buffered_getline(benchmark::State &state)
{
    for (auto _ : state) {
        Memory memory(text().data(), unsigned(text().size()));
        Buffered buffered(memory, 8192);
        // Kept across the lines of one pass, so its storage can be reused.
        std::string line;
        while (buffered.getline(line))
            benchmark::DoNotOptimize(line.data());
    }
    set_bytes(state);
}

void zlib_get(benchmark::State &state)
{
    for (auto _ : state) {
        Memory memory(compressed().data(), unsigned(compressed().size()));
        ZlibCompressed z(memory, M_READ, 9);
        sum_bytes(z);
    }
    set_bytes(state);
}

void zlib_read(benchmark::State &state)
{
    // Allocated once outside the loop, so the iterations time the inflating and not the allocation
    // of the output.
    std::string out(text().size(), '\0');
    for (auto _ : state) {
        Memory memory(compressed().data(), unsigned(compressed().size()));
        ZlibCompressed z(memory, M_READ, 9);
        benchmark::DoNotOptimize(z.read(out.data(), unsigned(out.size())));
    }
    set_bytes(state);
}

// The peer: zlib inflating the whole text in one call.
void zlib_uncompress(benchmark::State &state)
{
    std::string out(text().size(), '\0');
    for (auto _ : state) {
        // Set again in each iteration, because uncompress reads it as the room in out and
        // overwrites it with the length produced.
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                   reinterpret_cast<const Bytef *>(compressed().data()), compressed().size());
        benchmark::DoNotOptimize(out.data());
    }
    set_bytes(state);
}

} // namespace

// These register during static initialization. The inputs stay unbuilt until a benchmark calls for
// them.
BENCHMARK(memory_get);
BENCHMARK(buffered_get);
BENCHMARK(bufferedfile_get);
BENCHMARK(bufferedfile_seek_and_read);
BENCHMARK(stringbuf_sbumpc);
BENCHMARK(filebuf_sbumpc);
BENCHMARK(filebuf_seek_and_read);
BENCHMARK(buffered_getline);
BENCHMARK(zlib_get);
BENCHMARK(zlib_read);
BENCHMARK(zlib_uncompress);
