/*
 * Measures the throughput of Buffered over about a megabyte of text in memory, with an 8192-byte
 * buffer, by get() and by getline().
 */
#include "io/buffered.h"
#include "io/memory.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

const std::string &text()
{
    // Built on the first call; whole 46-byte lines are added until 1048576 is reached, giving
    // 1048616 bytes.
    static const std::string text = [] {
        std::string lines;
        while (lines.size() < (1 << 20))
            lines += "keyword 1 2.5 \"a string argument\" { nested; }\n";
        return lines;
    }();
    return text;
}

// Byte by byte, as the parsers read.
void BM_BufferedGet(benchmark::State &state)
{
    for (auto _ : state) {
        // New streams for each pass, as the previous pass read its own to the end.
        Qor::IO::Memory memory(text().data(), unsigned(text().size()));
        Qor::IO::Buffered buffered(memory, 8192);
        long sum = 0;
        for (int c; (c = buffered.get()) != -1;)
            sum += c;
        // Keeps the compiler from dropping the sum as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * text().size());
}
BENCHMARK(BM_BufferedGet);

void BM_BufferedGetline(benchmark::State &state)
{
    for (auto _ : state) {
        Qor::IO::Memory memory(text().data(), unsigned(text().size()));
        Qor::IO::Buffered buffered(memory, 8192);
        std::string line;
        while (buffered.getline(line))
            benchmark::DoNotOptimize(line.data());
    }
    // Counts the newlines too, which getline leaves out of the line.
    state.SetBytesProcessed(state.iterations() * text().size());
}
BENCHMARK(BM_BufferedGetline);

} // namespace
