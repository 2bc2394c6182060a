#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

template <typename T>
void read_value(benchmark::State &state, const std::string &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::lexical_cast<T>(text));
}

void read_int(benchmark::State &state, const std::string &text)
{
    read_value<int>(state, text);
}

void read_long(benchmark::State &state, const std::string &text)
{
    read_value<long>(state, text);
}

void read_double(benchmark::State &state, const std::string &text)
{
    read_value<double>(state, text);
}

void split_path_list(benchmark::State &state)
{
    const std::string path =
        "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/opt/bin";
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::split(path, ':'));
}

} // namespace

BENCHMARK_CAPTURE(read_int, small_int, std::string("42"));
BENCHMARK_CAPTURE(read_long, long_max, std::string("9223372036854775807"));
BENCHMARK_CAPTURE(read_double, decimal, std::string("-1234.5678"));
BENCHMARK_CAPTURE(read_double, exponent, std::string("6.02214076e23"));
BENCHMARK_CAPTURE(read_double, huge_exponent, std::string("1e2147483647"));
BENCHMARK(split_path_list);
