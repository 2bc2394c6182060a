/*
 * Measures parsing, joining, indexing and walking a path; results go through DoNotOptimize so that
 * the compiler cannot drop the work.
 */
#include "fs/path.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

// Its ".." removes textures and its "." is skipped, so parsing exercises both and leaves nine
// components.
const std::string long_text = "/usr/share/games/demo/data/textures/../meshes/./screen/model.mesh";

void parse(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::FS::Path(long_text));
}

void join(benchmark::State &state)
{
    const Qor::FS::Path dir("/usr/share/games/demo/data");
    const Qor::FS::Path name("textures/logo.tex2d");
    for (auto _ : state)
        benchmark::DoNotOptimize(dir / name);
}

// Indexing uses the recorded separators, so the last component costs no more than the first.
void index_last(benchmark::State &state)
{
    const Qor::FS::Path path(long_text);
    for (auto _ : state)
        benchmark::DoNotOptimize(path[-1]);
}

void iterate(benchmark::State &state)
{
    // The walk's cost includes copying each component into the iterator's own string.
    const Qor::FS::Path path(long_text);
    for (auto _ : state)
        for (const std::string &component : path)
            benchmark::DoNotOptimize(component.data());
}

} // namespace

BENCHMARK(parse);
BENCHMARK(join);
BENCHMARK(index_last);
BENCHMARK(iterate);
