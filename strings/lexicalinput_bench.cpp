/*
 * Times Qor's text-to-number conversions against the C library and std::from_chars on identical
 * texts, and also times splitting a path list. The text sets are built on first use from fixed
 * seeds and kept in function-local statics, so competing readers see the same strings. each_text
 * runs one reader over a whole set per iteration and reports the rate per text. The registrations
 * at the end pass the functions that return the sets, so a set is built inside the benchmark but
 * before its timed loop.
 */
#include "strings/lexicalconverter.h"
#include "strings/utils.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// 1,024 texts of each kind, the same in every run.
std::vector<std::string> make_texts(const char *format, int exponent_low, int exponent_high)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(exponent_low, exponent_high);
    std::vector<std::string> texts;
    char buffer[64];
    for (int i = 0; i < 1024; ++i) {
        // The format must take a double and then an int. The longest text here, 16 digits after
        // the point and a signed two-digit exponent, stays far below 64 bytes.
        std::snprintf(buffer, sizeof(buffer), format, mantissa(random), exponent(random));
        texts.emplace_back(buffer);
    }
    return texts;
}

const std::vector<std::string> &short_decimals()
{
    static const auto texts = make_texts("%.4fe%d", -3, 3);
    return texts;
}

const std::vector<std::string> &long_decimals()
{
    // One digit before the point and 16 after give 17 significant digits, enough to tell any two
    // doubles apart.
    static const auto texts = make_texts("%.16fe%d", -20, 20);
    return texts;
}

const std::vector<std::string> &large_exponents()
{
    // The top exponent is 307 because 9.99e307 is still finite in a double, while 9.99e308 would
    // overflow.
    static const auto texts = make_texts("%.16fe%d", 250, 307);
    return texts;
}

const std::vector<std::string> &integers()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937_64 random(7);
        std::vector<std::string> all;
        // The shift of 0 to 63 bits varies the length of the numbers: a shift of 60 leaves 0 to
        // 15. With a 64-bit long, only an unshifted value can turn negative.
        for (int i = 0; i < 1024; ++i)
            all.push_back(std::to_string(static_cast<long>(random() >> (random() % 64))));
        return all;
    }();
    return texts;
}

template <typename F>
void each_text(benchmark::State &state, const std::vector<std::string> &texts, F read)
{
    // DoNotOptimize keeps the compiler from dropping reads whose results are otherwise unused.
    for (auto _ : state)
        for (const std::string &text : texts)
            benchmark::DoNotOptimize(read(text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * texts.size());
}

using Texts = const std::vector<std::string> &(*)();

void qor_double(benchmark::State &state, Texts texts)
{
    each_text(state, texts(), [](const std::string &t) { return Qor::lexical_cast<double>(t); });
}

void c_strtod(benchmark::State &state, Texts texts)
{
    each_text(state, texts(), [](const std::string &t) { return std::strtod(t.c_str(), nullptr); });
}

void std_from_chars_double(benchmark::State &state, Texts texts)
{
    // from_chars takes a pointer range and needs no terminating null, unlike strtod. It leaves the
    // value alone on failure, hence the initial zero.
    each_text(state, texts(), [](const std::string &t) {
        double value = 0;
        std::from_chars(t.data(), t.data() + t.size(), value);
        return value;
    });
}

void qor_long_double(benchmark::State &state, Texts texts)
{
    each_text(state, texts(),
              [](const std::string &t) { return Qor::lexical_cast<long double>(t); });
}

void c_strtold(benchmark::State &state, Texts texts)
{
    each_text(state, texts(),
              [](const std::string &t) { return std::strtold(t.c_str(), nullptr); });
}

void qor_long(benchmark::State &state)
{
    each_text(state, integers(), [](const std::string &t) { return Qor::lexical_cast<long>(t); });
}

void c_strtol(benchmark::State &state)
{
    each_text(state, integers(),
              [](const std::string &t) { return std::strtol(t.c_str(), nullptr, 10); });
}

void std_from_chars_long(benchmark::State &state)
{
    each_text(state, integers(), [](const std::string &t) {
        long value = 0;
        std::from_chars(t.data(), t.data() + t.size(), value);
        return value;
    });
}

void qor_int_small(benchmark::State &state)
{
    // The same two digits each time leave mostly the fixed cost of a call.
    const std::vector<std::string> texts(1024, "42");
    each_text(state, texts, [](const std::string &t) { return Qor::lexical_cast<int>(t); });
}

void split_path_list(benchmark::State &state)
{
    const std::string path =
        "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/opt/bin";
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::split(path, ':'));
}

} // namespace

BENCHMARK_CAPTURE(qor_double, short, short_decimals);
BENCHMARK_CAPTURE(c_strtod, short, short_decimals);
BENCHMARK_CAPTURE(std_from_chars_double, short, short_decimals);
BENCHMARK_CAPTURE(qor_double, long, long_decimals);
BENCHMARK_CAPTURE(c_strtod, long, long_decimals);
BENCHMARK_CAPTURE(std_from_chars_double, long, long_decimals);
BENCHMARK_CAPTURE(qor_double, large_exponent, large_exponents);
BENCHMARK_CAPTURE(c_strtod, large_exponent, large_exponents);
BENCHMARK_CAPTURE(std_from_chars_double, large_exponent, large_exponents);
BENCHMARK_CAPTURE(qor_long_double, long, long_decimals);
BENCHMARK_CAPTURE(c_strtold, long, long_decimals);
BENCHMARK(qor_long);
BENCHMARK(c_strtol);
BENCHMARK(std_from_chars_long);
BENCHMARK(qor_int_small);
BENCHMARK(split_path_list);
