// Our compile of the built-in program modules beside the driver's compile and link of the GLSL
// that comes out, for the same programs. Needs a display (DISPLAY) with GLX.
#include <benchmark/benchmark.h>

#include "gl/fragmentshader.h"
#include "gl/program.h"
#include "gl/shaderlang/programcompiler.h"
#include "gl/testing/benchcontext.h"
#include "gl/vertexshader.h"

#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// Each name is imported on its own and has to yield a whole program, a vertex stage and a fragment
// stage. Both the compiler's benchmark and the driver's run over this list, so their items per
// second can be compared; a name added here counts in both.
const char *const program_modules[] = {
    "unlit",           "phong",
    "singlepass",      "colorcurve",
    "bloom_blur",      "bloom_combine",
    "ambientocclusion_occlude", "ambientocclusion_combine",
};

struct StageTexts {
    std::string vertex;
    std::string fragment;
};

std::vector<StageTexts> compiled_texts()
{
    std::vector<StageTexts> texts;
    for (const char *name : program_modules) {
        ProgramCompiler compiler;
        compiler.compile(std::string("import ") + name + ";\n", "<string>");
        StageTexts stage_texts;
        for (const auto &stage : compiler.get_module()->stages) {
            // There are two slots only: whatever is not the vertex stage lands in the fragment
            // text, so a module with a geometry stage would not fit this list.
            auto &target = stage.type == ProgramSyntax::VERTEX ? stage_texts.vertex
                                                                : stage_texts.fragment;
            target = ProgramCompiler::format_stage(const_cast<ProgramSyntax::Stage &>(stage));
        }
        texts.push_back(stage_texts);
    }
    return texts;
}

void BM_CompileBuiltinModules(benchmark::State &state)
{
    // No set_target follows, so the compiler takes its GLSL version from the current context, and
    // one has to exist before the first compile.
    if (!Testing::BenchContext::have_shared()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        for (const char *name : program_modules) {
            ProgramCompiler compiler;
            compiler.compile(std::string("import ") + name + ";\n", "<string>");
            benchmark::DoNotOptimize(compiler.get_module());
        }
    }
    // An item is one program: 8 names make 8 items per iteration.
    state.SetItemsProcessed(state.iterations() * std::size(program_modules));
}
BENCHMARK(BM_CompileBuiltinModules)->Unit(benchmark::kMillisecond);

// A chain of parameterless functions, each returning the call of the one before: inlined one
// call per optimisation round, so the time should grow with the square of the length.
void BM_CompileCallChain(benchmark::State &state)
{
    const auto length = static_cast<unsigned>(state.range(0));
    std::string text = "#version 330\nfloat f0() { return 1.0; }\n";
    // For a length of 3 this writes f1 returning (f0()) and f2 returning (f1()), and main then
    // calls f2, the last of the chain.
    for (unsigned i = 1; i < length; ++i)
        text +=
            "float f" + std::to_string(i) + "() { return (f" + std::to_string(i - 1) + "()); }\n";
    text += "#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(f" +
            std::to_string(length - 1) + "()); }\n";
    for (auto _ : state) {
        ProgramCompiler compiler;
        // The fixed target makes this benchmark independent of a GL context, hence no check for
        // one as in the others.
        compiler.set_target(Version(3, 30), [](const Extension &) { return true; });
        compiler.compile(text, "<string>");
        benchmark::DoNotOptimize(compiler.get_module());
    }
    state.SetComplexityN(length);
}
BENCHMARK(BM_CompileCallChain)
    ->RangeMultiplier(2)
    ->Range(64, 512)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_DriverCompileAndLink(benchmark::State &state)
{
    if (!Testing::BenchContext::have_shared()) {
        state.SkipWithError("no GL context");
        return;
    }
    // Our own compile runs before the timed loop, so that only the driver's work is measured.
    const std::vector<StageTexts> texts = compiled_texts();
    for (auto _ : state) {
        for (const StageTexts &stage_texts : texts) {
            // The program lives for one pass of the loop, so its destruction is part of the
            // measured time.
            Program program;
            program.attach_shader_owned(new VertexShader(stage_texts.vertex));
            program.attach_shader_owned(new FragmentShader(stage_texts.fragment));
            program.link();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(program_modules));
}
BENCHMARK(BM_DriverCompileAndLink)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Qor::GL
