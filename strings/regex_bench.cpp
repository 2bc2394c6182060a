#include "strings/regex.h"

// libstdc++'s <regex> sets off a false warning when built with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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

} // namespace
