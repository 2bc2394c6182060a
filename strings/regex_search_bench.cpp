/*
 * Times Qor's regex against std::regex and, where QOR_HAVE_RE2 is defined, RE2, on one shared
 * subject and one pattern table. The benchmark argument is an index into that table. Each function
 * compiles its pattern, searches the subject in the timed loop, then reports label and throughput
 * through set_counters.
 */
#include "strings/regex.h"

// libstdc++'s <regex> sets off a false warning when built with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef QOR_HAVE_RE2
#include <re2/re2.h>
#endif

namespace {

// 1 MB of lower-case words and blanks, with the sought text only at its very end.
const std::string &subject()
{
    static const std::string text = [] {
        // The fixed seed gives every engine and every run the same text.
        std::mt19937 random(3);
        std::string s;
        while (s.size() < (1 << 20)) {
            unsigned length = 1 + random() % 9;
            for (unsigned i = 0; i < length; ++i)
                s += static_cast<char>('a' + random() % 26);
            s += random() % 12 ? ' ' : '\n';
        }
        // Only this tail holds an '@', so a pattern with one must scan the whole megabyte before
        // it can match.
        return s + " Qor demo@party.org";
    }();
    return text;
}

const char *const patterns[] = {
    "demo@party",
    "sherlock|holmes|watson|irene|adler",
    "[a-z]+@[a-z]+\\.(com|org)",
    "([a-z]+)@([a-z]+)\\.(com|org)",
};
// DenseRange includes its upper end, so this must stay the index of the last pattern: 0 to 3 runs
// all four.
const int last_pattern = 3;

void set_counters(benchmark::State &state)
{
    state.SetLabel(patterns[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * subject().size());
}

void qor_search(benchmark::State &state)
{
    // Compiled outside the timed loop; later iterations find the states that earlier ones cached
    // in it.
    const Qor::Regex re(patterns[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(re.match(subject()));
    set_counters(state);
}

void std_search(benchmark::State &state)
{
    const std::regex re(patterns[state.range(0)], std::regex::extended);
    // Keeps iterators into the subject, valid because subject() returns a reference to a static
    // string.
    std::smatch groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_search(subject(), groups, re));
    set_counters(state);
}

#ifdef QOR_HAVE_RE2
void re2_search(benchmark::State &state)
{
    // Latin1 makes each byte one character, as in Qor's matcher, instead of decoding UTF-8.
    RE2::Options options(RE2::Latin1);
    // The leftmost-longest match, as ours and std::regex's extended grammar give.
    options.set_longest_match(true);
    const RE2 re(patterns[state.range(0)], options);
    // Every group, as ours reports them.
    std::vector<re2::StringPiece> groups(1 + re.NumberOfCapturingGroups());
    // Slot 0 is the whole match, so the last pattern, with three groups, needs 4.
    const int count = static_cast<int>(groups.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            re.Match(subject(), 0, subject().size(), RE2::UNANCHORED, groups.data(), count));
    set_counters(state);
}
BENCHMARK(re2_search)->DenseRange(0, last_pattern)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(qor_search)->DenseRange(0, last_pattern)->Unit(benchmark::kMillisecond);
BENCHMARK(std_search)->DenseRange(0, last_pattern)->Unit(benchmark::kMillisecond);
