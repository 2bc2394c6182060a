#include "core/hashing.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

// Pass tags hash short names; the uniform-layout hash takes a few hundred bytes.
void hash32_of_length(benchmark::State &state)
{
    std::string text(state.range(0), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::hash32(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(hash32_of_length)->Arg(8)->Arg(256);
