#include "strings/formatter.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace {

template <typename T>
void qor_format(benchmark::State &state, const char *fmt, T value)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::format(fmt, value));
}

template <typename T>
void c_snprintf(benchmark::State &state, const char *fmt, T value)
{
    char buffer[64];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof(buffer), fmt, value);
        benchmark::DoNotOptimize(std::string(buffer));
    }
}

const std::string text = "a string of moderate length";

} // namespace

BENCHMARK_CAPTURE(qor_format, int, "%d", 1234567);
BENCHMARK_CAPTURE(c_snprintf, int, "%d", 1234567);
BENCHMARK_CAPTURE(qor_format, hex, "%#010x", 0xbeefu);
BENCHMARK_CAPTURE(c_snprintf, hex, "%#010x", 0xbeefu);
BENCHMARK_CAPTURE(qor_format, general, "%g", 3.14159265358979);
BENCHMARK_CAPTURE(c_snprintf, general, "%g", 3.14159265358979);
BENCHMARK_CAPTURE(qor_format, fixed, "%.3f", 12345.6789);
BENCHMARK_CAPTURE(c_snprintf, fixed, "%.3f", 12345.6789);
BENCHMARK_CAPTURE(qor_format, string, "%s", text);
BENCHMARK_CAPTURE(c_snprintf, string, "%s", text.c_str());
