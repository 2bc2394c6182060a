#include "datafile/parser.h"
#include "io/memory.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

// A data file of the usual kind: items with named blocks of numbers, strings and symbols.
std::string generate(unsigned items)
{
    std::string text = "// generated\n";
    for (unsigned n = 0; n < items; ++n) {
        text += "material \"surface_" + std::to_string(n) + "\"\n{\n";
        text += "\tdiffuse 0.8 0.25 " + std::to_string(n % 100) + ".125 1.0;\n";
        text += "\ttexture \"textures/wall_" + std::to_string(n % 17) + ".png\" repeat;\n";
        text += "\tshininess " + std::to_string(n % 128) + ";\n";
        text += "\tpass shadow { cull back; depth_test true; };\n";
        text += "};\n";
    }
    return text;
}

void parse_text(benchmark::State &state)
{
    const std::string text = generate(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        Qor::IO::Memory memory(text.data(), text.size());
        Qor::DataFile::Parser parser(memory, "bench");
        unsigned count = 0;
        while (parser.parse().valid)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(parse_text)->Arg(20000)->Unit(benchmark::kMillisecond);
