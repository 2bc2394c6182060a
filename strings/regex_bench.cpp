#include "strings/regex.h"

// libstdc++'s <regex> sets off a false warning when built with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <ctime>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef QOR_HAVE_RE2
#include <re2/re2.h>
#endif

namespace {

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

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Search>
double seconds_of(Search &&search)
{
    const double start = thread_seconds();
    search();
    return thread_seconds() - start;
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

#ifdef QOR_HAVE_RE2
RE2::Options longest_match()
{
    RE2::Options options(RE2::Latin1);
    options.set_longest_match(true);
    options.set_max_mem(std::int64_t(1) << 30);
    return options;
}

std::vector<std::string> re2_groups(const RE2 &re, const std::string &subject)
{
    std::vector<re2::StringPiece> groups(1 + std::size_t(re.NumberOfCapturingGroups()));
    std::vector<std::string> texts;
    if (re.Match(subject, 0, subject.size(), RE2::UNANCHORED, groups.data(), int(groups.size())))
        for (const re2::StringPiece &group : groups)
            texts.emplace_back(group.data(), group.size());
    return texts;
}
#endif

// One search of ours, then one of each other engine (std::regex in its POSIX extended and its
// ECMAScript grammar), over and over, so that the other load of the machine falls on all alike:
// the time of each per search, on the thread's CPU clock, and ours as a multiple of theirs.
void BM_ManyGroupsAlternating(benchmark::State &state)
{
    const Shape s = shape(int(state.range(0)), int(state.range(1)), std::size_t(state.range(2)));
    const Qor::Regex qor(s.pattern);
    const std::regex std_re(s.std_regex ? s.pattern : "", std::regex::extended);
    const std::regex ecma_re(s.std_regex ? s.pattern : "", std::regex::ECMAScript);
    const std::size_t whole = qor.match(s.subject).group(0).length;
    if (s.std_regex && (std_groups(std_re, s.subject).front().size() != whole ||
                        std_groups(ecma_re, s.subject).front().size() != whole))
        state.SkipWithError("std::regex finds another match");
#ifdef QOR_HAVE_RE2
    const RE2 re2(s.pattern, longest_match());
    if (re2_groups(re2, s.subject).front().size() != whole)
        state.SkipWithError("RE2 finds another match");
    double re2_time = 0.0;
#endif
    double qor_time = 0.0, std_time = 0.0, ecma_time = 0.0;
    for (auto _ : state) {
        qor_time += seconds_of([&] { benchmark::DoNotOptimize(qor.match(s.subject)); });
        if (s.std_regex) {
            std_time +=
                seconds_of([&] { benchmark::DoNotOptimize(std_groups(std_re, s.subject)); });
            ecma_time +=
                seconds_of([&] { benchmark::DoNotOptimize(std_groups(ecma_re, s.subject)); });
        }
#ifdef QOR_HAVE_RE2
        re2_time += seconds_of([&] { benchmark::DoNotOptimize(re2_groups(re2, s.subject)); });
#endif
    }
    const double searches = static_cast<double>(state.iterations());
    state.counters["qor_us"] = qor_time / searches * 1e6;
    if (s.std_regex) {
        state.counters["std_us"] = std_time / searches * 1e6;
        state.counters["qor/std"] = qor_time / std_time;
        state.counters["ecma_us"] = ecma_time / searches * 1e6;
        state.counters["qor/ecma"] = qor_time / ecma_time;
    }
#ifdef QOR_HAVE_RE2
    state.counters["re2_us"] = re2_time / searches * 1e6;
    state.counters["qor/re2"] = qor_time / re2_time;
#endif
    state.SetLabel(s.name);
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

} // namespace
