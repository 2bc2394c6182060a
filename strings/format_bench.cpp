/*
 * Measures Qor::format against snprintf and, where QOR_HAVE_FMT is defined, against the fmt
 * library. Each template formats one value in the benchmark loop and hands the result to
 * DoNotOptimize, so that the work is not removed as unused. The case macros register the same
 * value under the same name for each formatter, which makes the rows comparable. The message
 * benchmarks do the same for a format with several arguments.
 */
#include "strings/formatter.h"

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#ifdef QOR_HAVE_FMT
#include <fmt/format.h>
#include <fmt/printf.h>
#endif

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
    // The longest case, 1e200 with "%f", takes 208 characters: 201 digits, the point and 6
    // decimals.
    char buffer[400];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof(buffer), fmt, value);
        // Building a string is part of the measurement, as Qor::format returns one too.
        benchmark::DoNotOptimize(std::string(buffer));
    }
}

#ifdef QOR_HAVE_FMT
// The peer with the same printf-like format string.
template <typename T>
void fmt_sprintf(benchmark::State &state, const char *fmt, T value)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fmt::sprintf(fmt, value));
}

// The peer in its own notation, its fastest form.
template <typename T>
void fmt_format(benchmark::State &state, const char *fmt, T value)
{
    // The format is known only at run time here, so fmt::runtime is needed to pass it without the
    // compile-time check.
    for (auto _ : state)
        benchmark::DoNotOptimize(fmt::format(fmt::runtime(fmt), value));
}
#endif

void qor_message(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::format("%s:%d: %s (%dx%d)", "listing.qdc", 120,
                                             "unknown keyword", 1920, 1080));
}

void c_message(benchmark::State &state)
{
    char buffer[128];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof(buffer), "%s:%d: %s (%dx%d)", "listing.qdc", 120,
                      "unknown keyword", 1920, 1080);
        benchmark::DoNotOptimize(std::string(buffer));
    }
}

// At namespace scope because the registered benchmark uses it when it runs, long after
// registration.
const std::string text = "a string of moderate length";

} // namespace

// The printf-like format serves Qor, snprintf and fmt::sprintf; fmtlib is the same conversion in
// the notation of fmt::format.
#define QOR_FORMAT_CASE(name, qor, fmtlib, value)                                              \
    BENCHMARK_CAPTURE(qor_format, name, qor, value);                                           \
    BENCHMARK_CAPTURE(c_snprintf, name, qor, value);                                           \
    QOR_FMT_CASE(name, qor, fmtlib, value)

#ifdef QOR_HAVE_FMT
#define QOR_FMT_CASE(name, qor, fmtlib, value)                                                 \
    BENCHMARK_CAPTURE(fmt_sprintf, name, qor, value);                                          \
    BENCHMARK_CAPTURE(fmt_format, name, fmtlib, value);
#else
// Expands to nothing, so that the case list below compiles without the fmt library.
#define QOR_FMT_CASE(name, qor, fmtlib, value)
#endif

QOR_FORMAT_CASE(int, "%d", "{}", 1234567);
QOR_FORMAT_CASE(negative_long, "%d", "{}", -9223372036854775807L);
// The '#' keeps this case off Formatter's own integer path, so it measures the way through Fmt and
// the converter.
QOR_FORMAT_CASE(hex, "%#010x", "{:#010x}", 0xbeefu);
QOR_FORMAT_CASE(two_hex_digits, "%02X", "{:02X}", 10);
QOR_FORMAT_CASE(general, "%g", "{:g}", 3.14159265358979);
QOR_FORMAT_CASE(general_large, "%g", "{:g}", 6.02214076e123);
QOR_FORMAT_CASE(general_small, "%g", "{:g}", 1.5e-300);
QOR_FORMAT_CASE(fixed, "%.3f", "{:.3f}", 12345.6789);
QOR_FORMAT_CASE(fixed_large, "%f", "{:f}", 1e200);
QOR_FORMAT_CASE(scientific, "%e", "{:e}", 12345.678);

// Registered by hand, since snprintf needs a C string where Qor::format takes the std::string
// itself.
BENCHMARK_CAPTURE(qor_format, string, "%s", text);
BENCHMARK_CAPTURE(c_snprintf, string, "%s", text.c_str());
BENCHMARK(qor_message);
BENCHMARK(c_message);
