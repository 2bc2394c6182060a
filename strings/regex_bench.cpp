#include "strings/regex.h"
#include "strings/testing/regexprobe.h"
#include "strings/testing/regexworkloads.h"
#include "strings/testing/threadclock.h"

// libstdc++'s <regex> sets off a false warning when built with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>
#include <benchmark/benchmark.h>

#ifdef QOR_HAVE_RE2
#include "strings/testing/re2longest.h"
#endif

namespace {

#ifdef QOR_HAVE_RE2
using Qor::Testing::Re2Longest;
#endif
using Qor::Testing::RegexWorkloads;
using Qor::Testing::ThreadClock;

// The patterns the system matches itself, each with subjects of the kind it meets.
struct Workload {
    const char *name;
    const char *pattern;
    std::vector<std::string> subjects;
};

const std::vector<Workload> &workloads()
{
    static const std::vector<Workload> all = {
        {"identifier",
         "^[a-zA-Z_][a-zA-Z0-9_]*$",
         {"gl_FragColor", "texcoord0", "if", "vec4", "1abc", "a.b", "uniform_block_member_name"}},
        {"type",
         "^(void|float|int|bool|[ib]?vec[234]|mat[234](x[234])?|"
         "sampler((1D|2D|Cube)(Array)?(Shadow)?|3D))$",
         {"mat2x3", "sampler2DArrayShadow", "float", "LightData", "uvec2", "sampler3D"}},
        {"driver_error",
         "^(([0-9]+)\\(([0-9]+)\\) :|ERROR: ([0-9]+):([0-9]+):) (.*)$",
         {"0(12) : error C0000: syntax error, unexpected ';' at token \";\"",
          "ERROR: 0:12: 'x' : undeclared identifier",
          "WARNING: 0:3: implicit cast from int to float", "(0) : error C2000: unknown"}},
        {"window_size", "^([0-9]+)x([0-9]+)$", {"1280x720", "1920x1080", "x720", "800X600"}},
        {"collection_file",
         "\\.qdc$",
         {"show.qdc", "textures/stone_wall_diffuse.png", "pack.qdcx", "models.qdc"}},
        {"logo_text",
         "<text x=\"([0-9]+)\" y=\"([0-9]+)\">([^<]+)</text>",
         {"  <text x=\"120\" y=\"48\">GREETINGS</text>", "  <path d=\"M 0 0 L 10 10\"/>",
          "<text x=\"4\" y=\"300\">and everyone at the party place</text>"}},
    };
    return all;
}

// A pattern whose alternatives overlap: backtracking tries every way to split the subject.
void BM_QorAmbiguous(benchmark::State &state)
{
    const Qor::Regex re("(a|a)*b");
    const std::string subject(state.range(0), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(re.match(subject));
}

void BM_StdAmbiguous(benchmark::State &state)
{
    const std::regex re("(a|a)*b");
    const std::string subject(state.range(0), 'a');
    std::smatch groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_search(subject, groups, re));
}

// Many groups: two groups written n times over each, and n groups written out, on a subject
// of a's. Each thread carries every group, so a thread that copied all of them on every change
// would make each byte cost the code size times the number of groups.
std::string many_groups(int form, int n)
{
    if (form == 0)
        return "(a?){" + std::to_string(n) + "}(a?){" + std::to_string(n) + "}";
    std::string pattern;
    for (int i = 0; i < n; ++i)
        pattern += "(a?)";
    return pattern;
}

void set_many_groups_counters(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(2));
    state.SetLabel(state.range(0) == 0 ? "repeated" : "written out");
}

void BM_QorManyGroups(benchmark::State &state)
{
    const Qor::Regex re(many_groups(state.range(0), state.range(1)));
    const std::string subject(state.range(2), 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(re.match(subject));
    set_many_groups_counters(state);
}

void BM_StdManyGroups(benchmark::State &state)
{
    const std::regex re(many_groups(state.range(0), state.range(1)));
    const std::string subject(state.range(2), 'a');
    std::smatch groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex_search(subject, groups, re));
    set_many_groups_counters(state);
}

// Patterns of many groups that match long stretches, searched by every engine in turn: each
// search copies the text of every group, as a RegMatch does.
struct Shape {
    const char *name;
    std::string pattern;
    std::string subject;
    bool std_regex; // std::regex recurses once per byte: too deep on the longest subjects
};

// n groups nested around "a*", on a subject of a's that the match covers whole.
Shape nested(int n, std::size_t length)
{
    std::string pattern = std::string(n, '(') + "a*" + std::string(n, ')');
    return {"nested", std::move(pattern), std::string(length, 'a'), true};
}

// "(a)(b)(c)...": n groups of one letter each, the alphabet over and over, in a subject that
// repeats the alphabet.
Shape written_out(int n, std::size_t length)
{
    std::string pattern, subject;
    for (int i = 0; i < n; ++i)
        pattern += std::string("(") + char('a' + i % 26) + ")";
    for (std::size_t i = 0; i < length; ++i)
        subject += char('a' + i % 26);
    return {"written_out", std::move(pattern), std::move(subject), true};
}

// "((a|b)*c)" chained n / 2 times, on runs of random a's and b's each ended by a c, as many as
// the chain has links.
Shape chained(int n, std::size_t length)
{
    const int links = n / 2;
    std::string pattern;
    for (int i = 0; i < links; ++i)
        pattern += "((a|b)*c)";
    std::mt19937 random(5);
    std::string subject;
    for (int i = 0; i < links; ++i) {
        const std::size_t run_end = length * std::size_t(i + 1) / std::size_t(links) - 1;
        while (subject.size() < run_end)
            subject += random() % 2 ? 'a' : 'b';
        subject += 'c';
    }
    return {"chained", std::move(pattern), std::move(subject), false};
}

// "(a)(b)(c)(d)(a)...": n groups of one letter each, a to d over and over, the sequence at the
// end of a subject of random a's to d's: every a of it begins a partial match that lives on to
// the end, so the search carries hundreds of start positions at once.
Shape written_out_late(int n, std::size_t length)
{
    std::string pattern, sequence;
    for (int i = 0; i < n; ++i) {
        pattern += std::string("(") + char('a' + i % 4) + ")";
        sequence += char('a' + i % 4);
    }
    std::mt19937 random(7);
    std::string subject;
    while (subject.size() + sequence.size() < length)
        subject += char('a' + random() % 4);
    return {"written_out_late", std::move(pattern), subject + sequence, true};
}

Shape shape(int form, int n, std::size_t length)
{
    switch (form) {
    case 0:
        return nested(n, length);
    case 1:
        return written_out(n, length);
    case 2:
        return chained(n, length);
    default:
        return written_out_late(n, length);
    }
}

std::vector<std::string> qor_groups(const Qor::Regex &re, const std::string &subject)
{
    std::vector<std::string> texts;
    for (const Qor::RegMatch::Group &group : re.match(subject))
        texts.push_back(group.str);
    return texts;
}

std::vector<std::string> std_groups(const std::regex &re, const std::string &subject)
{
    std::smatch match;
    std::vector<std::string> texts;
    if (std::regex_search(subject, match, re))
        for (const auto &group : match)
            texts.push_back(group.str());
    return texts;
}

// Our searches of the subjects, then each other engine's (std::regex in its POSIX extended and
// its ECMAScript grammar), over and over, so that the other load of the machine falls on all
// alike: the time of each per round of the subjects, on the thread's CPU clock, in milliseconds
// or microseconds, and ours as a multiple of theirs.
// std::regex recurses once per byte: too deep for the longest subjects, which it leaves out.
void alternate_engines(benchmark::State &state, const std::string &pattern,
                       const std::vector<std::string> &subjects, bool std_regex, bool microseconds)
{
    const Qor::Regex qor(pattern);
    const std::regex std_re(std_regex ? pattern : "", std::regex::extended);
    const std::regex ecma_re(std_regex ? pattern : "", std::regex::ECMAScript);
#ifdef QOR_HAVE_RE2
    const RE2 re2(pattern, Re2Longest::options());
#endif
    for (const std::string &subject : subjects) {
        const std::size_t whole = qor.match(subject).group(0).length;
        if (std_regex && (std_groups(std_re, subject).front().size() != whole ||
                          std_groups(ecma_re, subject).front().size() != whole))
            state.SkipWithError("std::regex finds another match");
#ifdef QOR_HAVE_RE2
        if (Re2Longest::groups(re2, subject).front().size() != whole)
            state.SkipWithError("RE2 finds another match");
#endif
    }
    double qor_time = 0.0, std_time = 0.0, ecma_time = 0.0;
#ifdef QOR_HAVE_RE2
    double re2_time = 0.0;
#endif
    for (auto _ : state) {
        for (const std::string &subject : subjects)
            qor_time +=
                ThreadClock::seconds_of([&] { benchmark::DoNotOptimize(qor.match(subject)); });
        for (const std::string &subject : subjects)
            if (std_regex)
                std_time += ThreadClock::seconds_of(
                    [&] { benchmark::DoNotOptimize(std_groups(std_re, subject)); });
        for (const std::string &subject : subjects)
            if (std_regex)
                ecma_time += ThreadClock::seconds_of(
                    [&] { benchmark::DoNotOptimize(std_groups(ecma_re, subject)); });
#ifdef QOR_HAVE_RE2
        for (const std::string &subject : subjects)
            re2_time += ThreadClock::seconds_of(
                [&] { benchmark::DoNotOptimize(Re2Longest::groups(re2, subject)); });
#endif
    }
    const double scale = (microseconds ? 1e6 : 1e3) / static_cast<double>(state.iterations());
    const std::string unit = microseconds ? "_us" : "_ms";
    state.counters["qor" + unit] = qor_time * scale;
    if (std_regex) {
        state.counters["std" + unit] = std_time * scale;
        state.counters["qor/std"] = qor_time / std_time;
        state.counters["ecma" + unit] = ecma_time * scale;
        state.counters["qor/ecma"] = qor_time / ecma_time;
    }
#ifdef QOR_HAVE_RE2
    state.counters["re2" + unit] = re2_time * scale;
    state.counters["qor/re2"] = qor_time / re2_time;
#endif
}

void BM_ManyGroupsAlternating(benchmark::State &state)
{
    const Shape s = shape(int(state.range(0)), int(state.range(1)), std::size_t(state.range(2)));
    alternate_engines(state, s.pattern, {s.subject}, s.std_regex, true);
    state.SetLabel(s.name);
}

// A group cache warmed by earlier searches: one 20,000-byte subject searched over and over
// (form 0); or a subject of 100 KB and a short one in turn, the pair timed (form 1), where the
// long one outgrows the cache and the short one fits.
void BM_WarmCacheAlternating(benchmark::State &state)
{
    const bool pairs = state.range(0) == 1;
    if (pairs)
        alternate_engines(
            state, "^([ab]*)a([ab]{20})$",
            {RegexWorkloads::random_ab(102400, 3) + 'a' + RegexWorkloads::random_ab(20, 4),
             'a' + RegexWorkloads::random_ab(20, 5)},
            false, false);
    else
        alternate_engines(
            state, "^([ab]*)a([ab]{16})$",
            {RegexWorkloads::random_ab(19983, 3) + 'a' + RegexWorkloads::random_ab(16, 4)}, true,
            false);
    state.SetLabel(pairs ? "100 KB and 21 bytes in turn" : "20,000 bytes");
}

// One pattern searched in subjects, a fresh Regex each round, so that the round pays for what
// the caches learn: by the engine's own choice, by the path search alone and by the group DFA
// alone (the threads where it gives up), beside RE2 and, where std_regex, std::regex (in its
// POSIX extended and its ECMAScript grammar), in turn. The time of a round, in milliseconds.
void alternate_fresh_engines(benchmark::State &state, const std::string &pattern,
                             const std::vector<std::string> &subjects, bool std_regex)
{
    using Qor::RegexProbe;
    const std::regex std_re(std_regex ? pattern : "", std::regex::extended);
    const std::regex ecma_re(std_regex ? pattern : "", std::regex::ECMAScript);
    const Qor::Regex checked(pattern);
#ifdef QOR_HAVE_RE2
    const RE2 checked_re2(pattern, Re2Longest::options());
#endif
    for (const std::string &subject : subjects) {
        const std::vector<std::string> texts = qor_groups(checked, subject);
        if (std_regex &&
            (std_groups(std_re, subject) != texts || std_groups(ecma_re, subject) != texts))
            state.SkipWithError("std::regex finds other groups");
#ifdef QOR_HAVE_RE2
        if (Re2Longest::groups(checked_re2, subject) != texts)
            state.SkipWithError("RE2 finds other groups");
#endif
    }
    const RegexProbe::Engine engines[] = {RegexProbe::Engine::automatic, RegexProbe::Engine::paths,
                                          RegexProbe::Engine::group_dfa};
    struct Times {
        double qor[3] = {};
        double re2 = 0.0;
        double std = 0.0;
        double ecma = 0.0;
    };
    auto round = [&](Times &times) {
        for (int e = 0; e < 3; ++e)
            times.qor[e] += ThreadClock::seconds_of([&] {
                const Qor::Regex qor = RegexProbe::with(pattern, engines[e]);
                for (const std::string &subject : subjects)
                    benchmark::DoNotOptimize(qor.match(subject));
            });
#ifdef QOR_HAVE_RE2
        times.re2 += ThreadClock::seconds_of([&] {
            const RE2 re2(pattern, Re2Longest::options());
            for (const std::string &subject : subjects)
                benchmark::DoNotOptimize(Re2Longest::groups(re2, subject));
        });
#endif
        if (!std_regex)
            return;
        times.std += ThreadClock::seconds_of([&] {
            for (const std::string &subject : subjects)
                benchmark::DoNotOptimize(std_groups(std_re, subject));
        });
        times.ecma += ThreadClock::seconds_of([&] {
            for (const std::string &subject : subjects)
                benchmark::DoNotOptimize(std_groups(ecma_re, subject));
        });
    };
    // A round that is not timed first, so that what the process does only once falls on none.
    Times untimed, times;
    round(untimed);
    for (auto _ : state)
        round(times);
    const double *qor_time = times.qor;
    const double scale = 1e3 / static_cast<double>(state.iterations());
    state.counters["qor_ms"] = qor_time[0] * scale;
    state.counters["paths_ms"] = qor_time[1] * scale;
    state.counters["dfa_ms"] = qor_time[2] * scale;
    state.counters["qor/cheaper"] = qor_time[0] / std::min(qor_time[1], qor_time[2]);
    state.counters["qor/dearer"] = qor_time[0] / std::max(qor_time[1], qor_time[2]);
    if (std_regex) {
        state.counters["std_ms"] = times.std * scale;
        state.counters["ecma_ms"] = times.ecma * scale;
    }
#ifdef QOR_HAVE_RE2
    state.counters["re2_ms"] = times.re2 * scale;
    state.counters["qor/re2"] = qor_time[0] / times.re2;
#endif
}

// The subjects of mixed_lengths.
void BM_MixedLengthsAlternating(benchmark::State &state)
{
    const int tail = int(state.range(0));
    alternate_fresh_engines(state, RegexWorkloads::tail_pattern(tail),
                            RegexWorkloads::mixed_lengths(tail), true);
    state.SetLabel("tail of " + std::to_string(tail));
}

// The engine's own choice where the group DFA is the cheaper way: 160 subjects of
// mixed_lengths, the rent the path search pays before the states are built included.
void BM_FreshRegexRent(benchmark::State &state)
{
    const int tail = int(state.range(0));
    alternate_fresh_engines(state, RegexWorkloads::tail_pattern(tail),
                            RegexWorkloads::mixed_lengths(tail, 160), false);
    state.SetLabel("160 subjects, tail of " + std::to_string(tail));
}

// The workloads of RegexWorkloads::short_subjects, where the group DFA builds more than it
// serves.
void BM_ShortSubjectsAlternating(benchmark::State &state)
{
    const RegexWorkloads::ShortSubjects workload =
        RegexWorkloads::short_subjects(int(state.range(0)));
    alternate_fresh_engines(state, RegexWorkloads::tail_pattern(workload.tail), workload.subjects,
                            false);
    state.SetLabel(workload.name);
}

// 1 MB of lower-case words and blanks with one address at its end.
std::string words_with_address()
{
    std::mt19937 random(3);
    std::string text;
    while (text.size() < (1 << 20)) {
        for (unsigned length = 1 + random() % 9; length > 0; --length)
            text += static_cast<char>('a' + random() % 26);
        text += random() % 12 ? ' ' : '\n';
    }
    return text + "demo@party.org";
}

// "(([ab])*([ab])*...c)" with 50 repetitions, on 100 KB of a's and b's ended by a c.
std::string repeated_groups()
{
    std::string pattern = "(";
    for (int i = 0; i < 50; ++i)
        pattern += "([ab])*";
    return pattern + "c)";
}

// The address in words, the chained groups, 249 groups nested around "(a|b)*c" (as deep as
// nesting goes) on the chained groups' subject, whose first run it matches, and 51 groups on
// 100 KB.
Shape threaded_shape(int form)
{
    if (form == 0)
        return {"address", "[a-z]+@[a-z]+\\.(com|org)", words_with_address(), false};
    if (form == 3)
        return {"51 groups", repeated_groups(), RegexWorkloads::random_ab(102399, 7) + 'c', false};
    Shape chain = chained(1000, 102400);
    if (form == 1)
        return chain;
    return {"nested (a|b)*c", std::string(249, '(') + "(a|b)*c" + std::string(249, ')'),
            std::move(chain.subject), false};
}

double allocated_mib()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / double(1 << 20);
}

// The most heap allocated while work runs, sampled on another thread.
double peak_mib_while(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    double peak = allocated_mib();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, allocated_mib());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak, allocated_mib());
}

// What several threads doing the same searches at once measured: the CPU time of a search on
// each thread's clock, and the searches of all threads per second of the wall clock.
struct ThreadedTimes {
    double cpu = 0.0;
    double wall = 0.0;
    double searches = 0.0;

    void run(int threads, int searches_each, const std::function<void()> &search)
    {
        const auto start = std::chrono::steady_clock::now();
        cpu += ThreadClock::all_threads_seconds(threads, [&] {
            for (int i = 0; i < searches_each; ++i)
                search();
        });
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        searches += threads * searches_each;
    }
};

// One Regex searched by several threads at once, then one RE2 by as many, in turn, after a
// round in which every thread makes one search at the same time. Each thread searches for
// about 20 ms of one thread's search time, so that starting the threads costs little beside.
// The heap our Regex holds after its first search and after that round, and the most allocated
// while the round ran, are reported.
void BM_OneRegexManyThreads(benchmark::State &state)
{
    const Shape s = threaded_shape(int(state.range(0)));
    const int threads = int(state.range(1));
    const double before = allocated_mib();
    const Qor::Regex qor(s.pattern);
    [[maybe_unused]] const std::size_t whole = qor.match(s.subject).group(0).length;
    state.counters["qor_held_one_MiB"] = allocated_mib() - before;
    const double one =
        ThreadClock::seconds_of([&] { benchmark::DoNotOptimize(qor.match(s.subject)); });
    const int searches_each = std::clamp(int(0.02 / one), 4, 1000);
    ThreadedTimes qor_times, warm_up;
    auto qor_search = [&] {
        benchmark::DoNotOptimize(qor.match(s.subject));
    };
    state.counters["qor_peak_MiB"] =
        peak_mib_while([&] { warm_up.run(threads, 1, qor_search); }) - before;
    state.counters["qor_held_MiB"] = allocated_mib() - before;
#ifdef QOR_HAVE_RE2
    const RE2 re2(s.pattern, Re2Longest::options());
    if (Re2Longest::groups(re2, s.subject).front().size() != whole)
        state.SkipWithError("RE2 finds another match");
    ThreadedTimes re2_times;
    auto re2_search = [&] {
        benchmark::DoNotOptimize(Re2Longest::groups(re2, s.subject));
    };
    warm_up.run(threads, 1, re2_search);
#endif
    for (auto _ : state) {
        qor_times.run(threads, searches_each, qor_search);
#ifdef QOR_HAVE_RE2
        re2_times.run(threads, searches_each, re2_search);
#endif
    }
    state.counters["qor_cpu_ms"] = qor_times.cpu / qor_times.searches * 1e3;
    state.counters["qor_per_s"] = qor_times.searches / qor_times.wall;
#ifdef QOR_HAVE_RE2
    state.counters["re2_cpu_ms"] = re2_times.cpu / re2_times.searches * 1e3;
    state.counters["re2_per_s"] = re2_times.searches / re2_times.wall;
    state.counters["qor/re2"] = qor_times.cpu / re2_times.cpu;
#endif
    state.SetLabel(s.name);
}

// Warm searches that build nothing: a list of short subjects searched once by every thread so
// that the caches hold what it needs, then searched over and over by each thread at once, by
// our Regex and then by RE2, in turn. The CPU time of a search on the thread's clock, in
// nanoseconds.
void BM_WarmSearchesThreads(benchmark::State &state)
{
    static const char *const lengths[] = {", 120 bytes", ", 200 bytes", ", 100 bytes"};
    const int form = int(state.range(0));
    const RegexWorkloads::Lines workload = RegexWorkloads::warm_lines(form);
    const int threads = int(state.range(1));
    const std::vector<std::string> &subjects = workload.subjects;
    const Qor::Regex qor(workload.pattern);
    auto qor_list = [&] {
        for (const std::string &subject : subjects)
            benchmark::DoNotOptimize(qor.match(subject));
    };
    ThreadedTimes qor_times, warm_up;
    warm_up.run(threads, 1, qor_list);
    // Each thread searches the list for about 10 ms of one thread's time.
    const int rounds = std::clamp(int(0.01 / ThreadClock::seconds_of(qor_list)), 2, 500);
#ifdef QOR_HAVE_RE2
    const RE2 re2(workload.pattern, Re2Longest::options());
    for (const std::string &subject : subjects)
        if (Re2Longest::groups(re2, subject) != qor_groups(qor, subject))
            state.SkipWithError("RE2 finds other groups");
    auto re2_list = [&] {
        for (const std::string &subject : subjects)
            benchmark::DoNotOptimize(Re2Longest::groups(re2, subject));
    };
    ThreadedTimes re2_times;
    warm_up.run(threads, 1, re2_list);
#endif
    for (auto _ : state) {
        qor_times.run(threads, rounds, qor_list);
#ifdef QOR_HAVE_RE2
        re2_times.run(threads, rounds, re2_list);
#endif
    }
    const double per_search = 1e9 / double(subjects.size());
    state.counters["qor_ns"] = qor_times.cpu / qor_times.searches * per_search;
#ifdef QOR_HAVE_RE2
    state.counters["re2_ns"] = re2_times.cpu / re2_times.searches * per_search;
    state.counters["qor/re2"] = qor_times.cpu / re2_times.cpu;
#endif
    state.SetLabel(workload.name + std::string(lengths[form]));
}

// The subjects of mixed_lengths searched three times over in one fresh Regex, the list served
// to several threads, and to one, then the same with RE2: the CPU time of all threads, in
// milliseconds, each engine's as a multiple of its own on one thread, and in how many runs
// the groups' cache was given up.
void BM_MixedLengthsThreads(benchmark::State &state)
{
    const int tail = int(state.range(0)), threads = int(state.range(1));
    const std::string pattern = RegexWorkloads::tail_pattern(tail);
    const std::vector<std::string> subjects = RegexWorkloads::mixed_lengths(tail);
    const std::size_t searches = 3 * subjects.size();
    double qor_time = 0.0, one_time = 0.0;
    [[maybe_unused]] double re2_time = 0.0, re2_one_time = 0.0;
    int given_up = 0, one_given_up = 0;
    auto qor_run = [&](int on, int &gave_up) {
        const Qor::Regex qor(pattern);
        const double seconds = ThreadClock::shared_list_seconds(on, searches, [&](std::size_t i) {
            benchmark::DoNotOptimize(qor.match(subjects[i % subjects.size()]));
        });
        gave_up += Qor::RegexProbe::cache_given_up(qor);
        return seconds;
    };
    for (auto _ : state) {
        qor_time += qor_run(threads, given_up);
        one_time += qor_run(1, one_given_up);
#ifdef QOR_HAVE_RE2
        auto re2_run = [&](int on) {
            const RE2 re2(pattern, Re2Longest::options());
            return ThreadClock::shared_list_seconds(on, searches, [&](std::size_t i) {
                benchmark::DoNotOptimize(Re2Longest::groups(re2, subjects[i % subjects.size()]));
            });
        };
        re2_time += re2_run(threads);
        re2_one_time += re2_run(1);
#endif
    }
    const double scale = 1e3 / static_cast<double>(state.iterations());
    state.counters["qor_ms"] = qor_time * scale;
    state.counters["one_thread_ms"] = one_time * scale;
    state.counters["qor/one"] = qor_time / one_time;
    state.counters["given_up"] = given_up;
    state.counters["one_given_up"] = one_given_up;
#ifdef QOR_HAVE_RE2
    state.counters["re2_ms"] = re2_time * scale;
    state.counters["re2_one_ms"] = re2_one_time * scale;
    state.counters["re2/one"] = re2_time / re2_one_time;
    state.counters["qor/re2"] = qor_time / re2_time;
#endif
    state.SetLabel("tail of " + std::to_string(tail));
}

// What a first phase on many threads leaves for later searches: the subjects of mixed_lengths
// searched three times over through a shared index in one fresh Regex by one thread, and in
// another by many, then one subject of the list of about 13 KB searched 1,000 times on one
// thread in each, in turn, 100 at a time; the same with RE2, whose searches of that subject
// are slower: 200 of them. The CPU time of a later search after each first phase, in
// microseconds, and their ratio; in how many runs the groups' cache was given up after each
// first phase; the working memory kept and the caches' bytes after the many threads' phase,
// in MiB.
void BM_LastingStateAfterThreads(benchmark::State &state)
{
    const int tail = int(state.range(0)), threads = int(state.range(1));
    const std::string pattern = RegexWorkloads::tail_pattern(tail);
    const std::vector<std::string> subjects = RegexWorkloads::mixed_lengths(tail);
    const std::string &later = RegexWorkloads::subject_near(subjects, 13463);
    const std::size_t searches = 3 * subjects.size();
    using Qor::RegexProbe;
    double one_after = 0.0, many_after = 0.0;
    [[maybe_unused]] double re2_one_after = 0.0, re2_many_after = 0.0;
    double kept = 0.0, caches = 0.0;
    int one_given_up = 0, many_given_up = 0;
    const int later_blocks = 10, qor_block = 100;
    [[maybe_unused]] const int re2_block = 20;
    auto later_searches = [&](int count, auto &&search) {
        return ThreadClock::seconds_of([&] {
            for (int i = 0; i < count; ++i)
                search();
        });
    };
    for (auto _ : state) {
        const Qor::Regex one(pattern), many(pattern);
        ThreadClock::shared_list_seconds(1, searches, [&](std::size_t i) {
            benchmark::DoNotOptimize(one.match(subjects[i % subjects.size()]));
        });
        ThreadClock::shared_list_seconds(threads, searches, [&](std::size_t i) {
            benchmark::DoNotOptimize(many.match(subjects[i % subjects.size()]));
        });
        one_given_up += RegexProbe::cache_given_up(one);
        many_given_up += RegexProbe::cache_given_up(many);
        kept += double(RegexProbe::working_memory(many)) / double(1 << 20);
        caches += double(RegexProbe::cache_memory(many)) / double(1 << 20);
#ifdef QOR_HAVE_RE2
        const RE2 re2_one(pattern, Re2Longest::options()), re2_many(pattern, Re2Longest::options());
        ThreadClock::shared_list_seconds(1, searches, [&](std::size_t i) {
            benchmark::DoNotOptimize(Re2Longest::groups(re2_one, subjects[i % subjects.size()]));
        });
        ThreadClock::shared_list_seconds(threads, searches, [&](std::size_t i) {
            benchmark::DoNotOptimize(Re2Longest::groups(re2_many, subjects[i % subjects.size()]));
        });
#endif
        for (int block = 0; block < later_blocks; ++block) {
            one_after +=
                later_searches(qor_block, [&] { benchmark::DoNotOptimize(one.match(later)); });
            many_after +=
                later_searches(qor_block, [&] { benchmark::DoNotOptimize(many.match(later)); });
#ifdef QOR_HAVE_RE2
            re2_one_after += later_searches(
                re2_block, [&] { benchmark::DoNotOptimize(Re2Longest::groups(re2_one, later)); });
            re2_many_after += later_searches(
                re2_block, [&] { benchmark::DoNotOptimize(Re2Longest::groups(re2_many, later)); });
#endif
        }
    }
    const double runs = double(state.iterations());
    auto microseconds_each = [&](double seconds, int block) {
        return seconds * 1e6 / (runs * later_blocks * block);
    };
    state.counters["one_us"] = microseconds_each(one_after, qor_block);
    state.counters["many_us"] = microseconds_each(many_after, qor_block);
    state.counters["many/one"] = many_after / one_after;
    state.counters["one_given_up"] = one_given_up;
    state.counters["many_given_up"] = many_given_up;
    state.counters["kept_MiB"] = kept / runs;
    state.counters["caches_MiB"] = caches / runs;
#ifdef QOR_HAVE_RE2
    state.counters["re2_one_us"] = microseconds_each(re2_one_after, re2_block);
    state.counters["re2_many_us"] = microseconds_each(re2_many_after, re2_block);
    state.counters["re2_many/one"] = re2_many_after / re2_one_after;
#endif
    state.SetLabel("tail of " + std::to_string(tail) + ", " + std::to_string(later.size()) +
                   " bytes after");
}

// "[ab]*a[ab]{20}", one group, so that only the search DFA runs, its cache bounded to 1 MiB:
// 60,000 searches of 40 bytes in one order served to several threads, a fresh subject after
// every fresh_after of 50 hot ones, then 5,000 of the hot ones on one thread; the same with
// RE2. The CPU time of all threads and of the hot searches after, in milliseconds, and in
// how many runs the search DFA's cache was given up.
void BM_HotAndFreshThreads(benchmark::State &state)
{
    const std::size_t fresh_after = std::size_t(state.range(0));
    const int threads = int(state.range(1));
    const std::string pattern = "[ab]*a[ab]{20}";
    const RegexWorkloads::HotAndFresh list = RegexWorkloads::hot_and_fresh(fresh_after);
    const std::vector<std::string> &hot = list.hot;
    double qor_time = 0.0, qor_after = 0.0;
    [[maybe_unused]] double re2_time = 0.0, re2_after = 0.0;
    int given_up = 0;
    for (auto _ : state) {
        const Qor::Regex qor(pattern);
        Qor::RegexProbe::limit_caches(qor, 1 << 20);
        qor_time += ThreadClock::shared_list_seconds(threads, list.size(), [&](std::size_t i) {
            benchmark::DoNotOptimize(qor.match(list[i]));
        });
        given_up += Qor::RegexProbe::cache_given_up(qor);
        qor_after += ThreadClock::seconds_of([&] {
            for (std::size_t i = 0; i < 5000; ++i)
                benchmark::DoNotOptimize(qor.match(hot[i % hot.size()]));
        });
#ifdef QOR_HAVE_RE2
        const RE2 re2(pattern, Re2Longest::options());
        re2_time += ThreadClock::shared_list_seconds(threads, list.size(), [&](std::size_t i) {
            benchmark::DoNotOptimize(Re2Longest::groups(re2, list[i]));
        });
        re2_after += ThreadClock::seconds_of([&] {
            for (std::size_t i = 0; i < 5000; ++i)
                benchmark::DoNotOptimize(Re2Longest::groups(re2, hot[i % hot.size()]));
        });
#endif
    }
    const double scale = 1e3 / static_cast<double>(state.iterations());
    state.counters["qor_ms"] = qor_time * scale;
    state.counters["qor_after_ms"] = qor_after * scale;
    state.counters["given_up"] = given_up;
#ifdef QOR_HAVE_RE2
    state.counters["re2_ms"] = re2_time * scale;
    state.counters["re2_after_ms"] = re2_after * scale;
#endif
    state.SetLabel("a fresh one after " + std::to_string(fresh_after));
}

// Bursts of fresh subjects between hot phases on one thread: "[ab]*a[ab]{20}", its caches
// bounded to 1 MiB, ten cycles of 3,000 fresh subjects of 40 bytes, then 20,000 searches of 50
// hot ones; RE2 searches each phase after ours. The CPU time of each of our hot phases in
// milliseconds (hot1 to hot10), the dearest of phases 3 to 10 as a multiple of the second, ours
// and RE2's, and how many hot searches found the cache given up.
void BM_HotPhasesAfterFresh(benchmark::State &state)
{
    const std::string pattern = "[ab]*a[ab]{20}";
    const int cycles = 10, fresh_each = 3000, hot_each = 20000;
    std::mt19937 random(19);
    const std::vector<std::string> hot = RegexWorkloads::subjects_of_40(50, random);
    const std::vector<std::string> fresh =
        RegexWorkloads::subjects_of_40(cycles * fresh_each, random);
    std::vector<double> qor_hot(cycles, 0.0), re2_hot(cycles, 0.0);
    int given_up = 0;
    for (auto _ : state) {
        const Qor::Regex qor(pattern);
        Qor::RegexProbe::limit_caches(qor, 1 << 20);
#ifdef QOR_HAVE_RE2
        const RE2 re2(pattern, Re2Longest::options());
#endif
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const auto first = fresh.begin() + cycle * fresh_each;
            for (auto subject = first; subject != first + fresh_each; ++subject)
                benchmark::DoNotOptimize(qor.match(*subject));
            qor_hot[std::size_t(cycle)] += ThreadClock::seconds_of([&] {
                for (int i = 0; i < hot_each; ++i) {
                    benchmark::DoNotOptimize(qor.match(hot[std::size_t(i) % hot.size()]));
                    given_up += Qor::RegexProbe::cache_given_up(qor);
                }
            });
#ifdef QOR_HAVE_RE2
            for (auto subject = first; subject != first + fresh_each; ++subject)
                benchmark::DoNotOptimize(Re2Longest::groups(re2, *subject));
            re2_hot[std::size_t(cycle)] += ThreadClock::seconds_of([&] {
                for (int i = 0; i < hot_each; ++i)
                    benchmark::DoNotOptimize(
                        Re2Longest::groups(re2, hot[std::size_t(i) % hot.size()]));
            });
#endif
        }
    }
    auto worst_to_second = [](const std::vector<double> &phases) {
        return *std::max_element(phases.begin() + 2, phases.end()) / phases[1];
    };
    const double scale = 1e3 / static_cast<double>(state.iterations());
    for (int cycle = 0; cycle < cycles; ++cycle)
        state.counters["hot" + std::to_string(cycle + 1)] = qor_hot[std::size_t(cycle)] * scale;
    state.counters["worst/hot2"] = worst_to_second(qor_hot);
    state.counters["given_up"] = double(given_up) / static_cast<double>(state.iterations());
#ifdef QOR_HAVE_RE2
    state.counters["re2_hot2"] = re2_hot[1] * scale;
    state.counters["re2_worst/hot2"] = worst_to_second(re2_hot);
#endif
}

// "[ab]*a[ab]{10}" on 64,000 subjects of 40 bytes picked from 2,000, one thread, the caches
// bounded to the KiB given: a search DFA that must build its states again and again. Beside
// it RE2, which has a cache of its own.
void BM_SearchCacheTooSmall(benchmark::State &state)
{
    const std::string pattern = "[ab]*a[ab]{10}";
    std::mt19937 random(23);
    const std::vector<std::string> pool = RegexWorkloads::subjects_of_40(2000, random);
    std::vector<std::size_t> picks;
    for (int i = 0; i < 64000; ++i)
        picks.push_back(random() % pool.size());
    double qor_time = 0.0;
    [[maybe_unused]] double re2_time = 0.0;
    int given_up = 0;
    for (auto _ : state) {
        qor_time += ThreadClock::seconds_of([&] {
            const Qor::Regex qor(pattern);
            Qor::RegexProbe::limit_caches(qor, std::size_t(state.range(0)) << 10);
            for (std::size_t pick : picks)
                benchmark::DoNotOptimize(qor.match(pool[pick]));
            given_up += Qor::RegexProbe::cache_given_up(qor);
        });
#ifdef QOR_HAVE_RE2
        re2_time += ThreadClock::seconds_of([&] {
            const RE2 re2(pattern, Re2Longest::options());
            for (std::size_t pick : picks)
                benchmark::DoNotOptimize(Re2Longest::groups(re2, pool[pick]));
        });
#endif
    }
    const double scale = 1e3 / static_cast<double>(state.iterations());
    state.counters["qor_ms"] = qor_time * scale;
    state.counters["given_up"] = given_up;
#ifdef QOR_HAVE_RE2
    state.counters["re2_ms"] = re2_time * scale;
    state.counters["qor/re2"] = qor_time / re2_time;
#endif
    state.SetLabel(std::to_string(state.range(0)) + " KiB");
}

// The memory patterns hold after one search each: one of 51 groups, twenty of them, and the
// chained 1000 groups; beside it, the time of the searches.
void BM_MemoryHeldAfterSearch(benchmark::State &state)
{
    const int form = int(state.range(0));
    const Shape s = form == 2 ? chained(1000, 102400)
                              : Shape{"51 groups", repeated_groups(),
                                      RegexWorkloads::random_ab(102399, 7) + 'c', false};
    const int patterns = form == 1 ? 20 : 1;
    double held = 0.0, seconds = 0.0;
    for (auto _ : state) {
        const double before = allocated_mib();
        std::vector<std::unique_ptr<Qor::Regex>> kept;
        for (int i = 0; i < patterns; ++i) {
            kept.push_back(std::make_unique<Qor::Regex>(s.pattern));
            seconds += ThreadClock::seconds_of(
                [&] { benchmark::DoNotOptimize(kept.back()->match(s.subject)); });
        }
        held = allocated_mib() - before;
    }
    state.counters["held_MiB"] = held;
    state.counters["search_ms"] = seconds / double(state.iterations() * patterns) * 1e3;
    state.SetLabel(std::to_string(patterns) + " x " + s.name);
}

void set_counters(benchmark::State &state, const Workload &workload)
{
    state.SetLabel(workload.name);
    state.SetItemsProcessed(state.iterations() * workload.subjects.size());
}

void BM_QorMatch(benchmark::State &state)
{
    const Workload &workload = workloads()[state.range(0)];
    const Qor::Regex re(workload.pattern);
    for (auto _ : state)
        for (const std::string &subject : workload.subjects)
            benchmark::DoNotOptimize(re.match(subject));
    set_counters(state, workload);
}

void BM_StdMatch(benchmark::State &state)
{
    const Workload &workload = workloads()[state.range(0)];
    const std::regex re(workload.pattern);
    std::smatch groups;
    for (auto _ : state)
        for (const std::string &subject : workload.subjects)
            benchmark::DoNotOptimize(std::regex_search(subject, groups, re));
    set_counters(state, workload);
}

void BM_QorCompile(benchmark::State &state)
{
    const Workload &workload = workloads()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(Qor::Regex(workload.pattern));
    state.SetLabel(workload.name);
}

void BM_StdCompile(benchmark::State &state)
{
    const Workload &workload = workloads()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(std::regex(workload.pattern));
    state.SetLabel(workload.name);
}

const int last_workload = 5;

BENCHMARK(BM_QorMatch)->DenseRange(0, last_workload);
BENCHMARK(BM_StdMatch)->DenseRange(0, last_workload);
BENCHMARK(BM_QorCompile)->DenseRange(0, last_workload);
BENCHMARK(BM_StdCompile)->DenseRange(0, last_workload);
BENCHMARK(BM_QorAmbiguous)->Arg(8)->Arg(16)->Arg(20);
BENCHMARK(BM_StdAmbiguous)->Arg(8)->Arg(16)->Arg(20);
// Form, groups or repeats, subject length.
BENCHMARK(BM_QorManyGroups)
    ->ArgsProduct({{0, 1}, {100, 1000}, {100, 1000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdManyGroups)
    ->ArgsProduct({{0, 1}, {100, 1000}, {100, 1000}})
    ->Unit(benchmark::kMicrosecond);
// Form (nested, written out, chained, written out late), groups, subject length.
BENCHMARK(BM_ManyGroupsAlternating)
    ->Args({0, 100, 10240})
    ->Args({0, 250, 10240})
    ->Args({1, 1000, 1024})
    ->Args({2, 1000, 102400})
    ->Args({3, 1000, 1024})
    ->Unit(benchmark::kMillisecond);
// One subject again and again, or a long and a short one in turn.
BENCHMARK(BM_WarmCacheAlternating)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The tail's length.
BENCHMARK(BM_MixedLengthsAlternating)
    ->Arg(10)
    ->Arg(15)
    ->Arg(16)
    ->Arg(18)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The tail's length.
BENCHMARK(BM_FreshRegexRent)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShortSubjectsAlternating)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Shape (address, chained, nested, 51 groups), threads.
BENCHMARK(BM_OneRegexManyThreads)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 8, 16, 32, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Workload (key=value, request line, log line), threads.
BENCHMARK(BM_WarmSearchesThreads)
    ->ArgsProduct({{0, 1, 2}, {1, 8, 32}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Tail, threads.
BENCHMARK(BM_MixedLengthsThreads)
    ->ArgsProduct({{12, 13}, {1, 4, 16, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
// Tail, threads of the first phase.
BENCHMARK(BM_LastingStateAfterThreads)
    ->ArgsProduct({{13, 14, 15, 16}, {16, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A fresh subject after so many hot ones, threads.
BENCHMARK(BM_HotAndFreshThreads)
    ->ArgsProduct({{16, 20}, {1, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_HotPhasesAfterFresh)->Unit(benchmark::kMillisecond)->Iterations(2);
// The caches' bound in KiB.
BENCHMARK(BM_SearchCacheTooSmall)
    ->Arg(1024)
    ->Arg(896)
    ->Arg(768)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// One pattern of 51 groups, twenty of them, the chained 1000 groups.
BENCHMARK(BM_MemoryHeldAfterSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
