// Shader modules from outside through the whole compiler up to the GLSL text of each stage:
// parsing, imports, name resolution, interface generation, the legacy conversion, optimisation
// and the formatter, without a GL context. The first byte picks the target GLSL version (low
// three bits) and the extensions that count as supported (one bit each above). The rest is the
// main module and, after each zero byte, the modules a, b and c of the collection that imports
// are opened through, beside the built-in modules. A malformed module, or one that the target
// cannot express, is reported with a std::runtime_error; anything else escaping is a finding.

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/extensions/arb_explicit_attrib_location.h"
#include "gl/extensions/arb_gpu_shader5.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/extensions/ext_texture_array.h"
#include "gl/shaderlang/programcompiler.h"
#include "gl/shaderlang/shaderlib.h"
#include "io/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Qor::GL::Extension;
using Qor::GL::Version;

// The versions at which the legacy conversion changes what it writes.
const Version versions[] = {{1, 10}, {1, 20}, {1, 30}, {1, 40},
                            {1, 50}, {3, 30}, {4, 0},  {4, 50}};

// The extensions that the legacy conversion falls back on.
const Extension *const extensions[] = {&Qor::GL::EXT_gpu_shader4, &Qor::GL::ARB_gpu_shader5,
                                       &Qor::GL::ARB_explicit_attrib_location,
                                       &Qor::GL::ARB_uniform_buffer_object,
                                       &Qor::GL::EXT_texture_array};

bool supported(unsigned selector, const Extension &extension)
{
    const auto found = std::find(std::begin(extensions), std::end(extensions), &extension);
    if (found == std::end(extensions))
        return false;
    return (selector >> (3 + (found - std::begin(extensions)))) & 1;
}

// The texts between zero bytes: the main module first.
std::vector<std::string> split_modules(const char *text, std::size_t size)
{
    std::vector<std::string> modules(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i])
            modules.back() += text[i];
        else
            modules.emplace_back();
    }
    return modules;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned selector = data[0];
    Qor::GL::ProgramCompiler compiler;
    compiler.set_target(versions[selector % std::size(versions)],
                        [selector](const Extension &extension) {
                            return supported(selector, extension);
                        });
    const std::vector<std::string> modules =
        split_modules(reinterpret_cast<const char *>(data) + 1, size - 1);
    Qor::DataFile::BuiltinSource files;
    const char *const names[] = {"a.glsl", "b.glsl", "c.glsl"};
    for (std::size_t i = 1; i < modules.size() && i <= std::size(names); ++i)
        files.add_object(names[i - 1], modules[i].data(),
                         static_cast<unsigned>(modules[i].size()));
    Qor::DataFile::Collection collection;
    collection.add_source(Qor::GL::get_shaderlib());
    collection.add_source(files);
    Qor::IO::Memory main(modules[0].data(), modules[0].data() + modules[0].size());
    try {
        compiler.compile(main, &collection, "fuzz.glsl");
    } catch (const std::runtime_error &) {
        return 0;
    }
    for (const Qor::GL::ProgramSyntax::Stage &stage : compiler.get_module()->stages)
        Qor::GL::ProgramCompiler::format_stage(const_cast<Qor::GL::ProgramSyntax::Stage &>(stage));
    return 0;
}
