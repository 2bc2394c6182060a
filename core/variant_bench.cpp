/*
 * Measures a checked read of a Variant and a copy of one holding a string, with a RefPtr copy to
 * compare against.
 */
#include "core/refptr.h"
#include "core/variant.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

void variant_read(benchmark::State &state)
{
    Qor::Variant variant(42L);
    // Every read includes the dynamic_cast in value().
    for (auto _ : state)
        benchmark::DoNotOptimize(variant.value<long>());
}

void variant_copy_string(benchmark::State &state)
{
    Qor::Variant variant(std::string("a data-file argument"));
    for (auto _ : state) {
        // The clone and its deletion at the end of the round are both timed.
        Qor::Variant copy(variant);
        benchmark::DoNotOptimize(copy);
    }
}

void refptr_copy(benchmark::State &state)
{
    Qor::RefPtr<int> pointer(new int(1));
    for (auto _ : state) {
        Qor::RefPtr<int> copy(pointer);
        benchmark::DoNotOptimize(copy.get());
    }
}

} // namespace

BENCHMARK(variant_read);
BENCHMARK(variant_copy_string);
BENCHMARK(refptr_copy);
