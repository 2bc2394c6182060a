/*
 * Compiles and links each built-in effect shader and checks that the uniforms listed for it exist
 * in the linked program. A misspelt name or a GLSL error thus shows up here and not when an effect
 * is first drawn.
 */
#include <gtest/gtest.h>

#include "demoscene/shaderlib.h"

#include "datafile/builtinsource.h"
#include "gl/program.h"
#include "gl/shaderlang/programcompiler.h"
#include "io/seekable.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::DemoScene {
namespace {

struct Effect {
    const char *name;
    // Members of a uniform block such as coarseness are listed by their bare names, since the
    // blocks have no instance name.
    std::vector<std::string> uniforms;
};

// The names that the effects set.
const Effect effects[] = {
    {"fade.glsl", {"source", "color"}},
    {"filmgrain.glsl", {"source", "grain", "coarseness", "strength", "grain_layer"}},
    {"vignette.glsl", {"source", "coord_scale", "optical", "optical_range", "natural"}},
};

TEST(EffectShaders, CompileAndLinkWithTheirUniforms)
{
    DataFile::BuiltinSource source;
    init_shaderlib(source);
    // The repeated call is deliberate: registering twice has to be harmless.
    init_shaderlib(source);
    for (const Effect &effect : effects) {
        SCOPED_TRACE(effect.name);
        std::unique_ptr<IO::Seekable> io(source.open(effect.name));
        // Stops here on an unknown name, as the stream is dereferenced below.
        ASSERT_TRUE(io);
        GL::ProgramCompiler compiler;
        compiler.compile(*io, effect.name);
        GL::Program program;
        compiler.add_shaders(program);
        program.link();
        for (const std::string &uniform : effect.uniforms)
            EXPECT_TRUE(program.get_uniforms().count(uniform)) << uniform;
    }
}

} // namespace
} // namespace Qor::DemoScene
