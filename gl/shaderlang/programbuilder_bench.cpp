// Writing the standard shaders of a dozen feature sets beside the driver's compile and link of
// the same GLSL, and the whole program from features. The driver's side needs a display (DISPLAY)
// with GLX.
#include <benchmark/benchmark.h>

#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/fragmentshader.h"
#include "gl/program.h"
#include "gl/shaderlang/featureletters.h"
#include "gl/shaderlang/programbuilder.h"
#include "gl/shaderlang/variableresolution.h"
#include "gl/testing/benchcontext.h"
#include "gl/vertexshader.h"

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// Each row holds feature letters, a light count and a clip plane count. A count stays at 1 where
// the letters ask for no lights or no clipping, as in "tm".
const struct {
    const char *letters;
    unsigned lights;
    unsigned clip_planes;
} feature_sets[] = {
    {"", 1, 1},     {"t", 1, 1},       {"tm", 1, 1},    {"tf", 1, 1},
    {"ml", 1, 1},   {"mlp", 2, 1},     {"tmlpn", 1, 1}, {"mls", 1, 1},
    {"mlype", 3, 1}, {"tmc", 1, 2},    {"mlpf", 4, 1},  {"tmlypnfsec", 2, 2},
};

// Nothing checks i, so callers must keep it below the number of rows.
StandardFeatures features(unsigned i, bool legacy)
{
    const auto &set = feature_sets[i];
    return Testing::features_from_letters(set.letters, legacy, set.lights, set.clip_planes);
}

struct Sources {
    std::string vertex;
    std::string fragment;
};

// One resolution serves both stages, so the values that the vertex source passes on are those that
// the fragment source reads.
Sources write_sources(const StandardFeatures &features, bool uniform_blocks)
{
    const ProgramBuilder builder(features);
    const ProgramBuilder::VariableResolution resolution = builder.resolve();
    return {builder.create_source(resolution, ProgramBuilder::VERTEX, uniform_blocks),
            builder.create_source(resolution, ProgramBuilder::FRAGMENT, uniform_blocks)};
}

// Needs no context, since both the legacy mode and the uniform blocks are fixed by constants.
void BM_WriteStandardSources(benchmark::State &state)
{
    for (auto _ : state) {
        for (unsigned i = 0; i < std::size(feature_sets); ++i)
            benchmark::DoNotOptimize(write_sources(features(i, false), true));
    }
    // One item is one feature set, twelve per iteration, so the item rates of the three benchmarks
    // can be compared.
    state.SetItemsProcessed(state.iterations() * std::size(feature_sets));
}
BENCHMARK(BM_WriteStandardSources)->Unit(benchmark::kMillisecond);

void BM_DriverCompileAndLinkStandardSources(benchmark::State &state)
{
    // SkipWithError only marks the run as failed, so the return must follow it.
    if (!Testing::BenchContext::have_shared()) {
        state.SkipWithError("no GL context");
        return;
    }
    // Written before the timed loop, so the time covers the driver's work. Uniform blocks are used
    // just where the context has the extension, because the sources then require it.
    std::vector<Sources> sources;
    for (unsigned i = 0; i < std::size(feature_sets); ++i)
        sources.push_back(write_sources(features(i, false), static_cast<bool>(ARB_uniform_buffer_object)));
    for (auto _ : state) {
        for (const Sources &program_sources : sources) {
            // Destroyed at the end of each pass, so its deletion is timed too. Attribute locations
            // are left to the driver, as add_shaders is not involved.
            Program program;
            program.attach_shader_owned(new VertexShader(program_sources.vertex));
            program.attach_shader_owned(new FragmentShader(program_sources.fragment));
            program.link();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(feature_sets));
}
BENCHMARK(BM_DriverCompileAndLinkStandardSources)->Unit(benchmark::kMillisecond);

void BM_StandardPrograms(benchmark::State &state)
{
    if (!Testing::BenchContext::have_shared()) {
        state.SkipWithError("no GL context");
        return;
    }
    // Read once, ahead of the timed loop.
    const bool legacy = StandardFeatures().legacy;
    for (auto _ : state) {
        for (unsigned i = 0; i < std::size(feature_sets); ++i)
            Program program(features(i, legacy));
    }
    state.SetItemsProcessed(state.iterations() * std::size(feature_sets));
}
BENCHMARK(BM_StandardPrograms)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Qor::GL
