/*
 * Runs feature sets through ProgramBuilder and checks the GLSL that comes out. Each case resolves
 * the variables once and creates both stages from that resolution, so that the pair fits together.
 * The first test compares whole sources with stored files, the second looks for one exact loop,
 * and the third calls the writer directly with a hand-made variable to reach its errors.
 */
#include "gl/shaderlang/sourcewriter.h"

#include "gl/shaderlang/featureletters.h"
#include "gl/shaderlang/invalid_variable_definition.h"
#include "gl/shaderlang/passtest.h"
#include "gl/shaderlang/variableresolution.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Qor::GL {
namespace {

using Testing::features_from_letters;

// The sources of standard features beside their golden texts in gl/shaderlang/golden, which
// QOR_UPDATE_GOLDENS=1 rewrites; glslangValidator checks and links every pair.
class StandardSource : public PassTest {
protected:
    void expect_golden(const std::string &name, const StandardFeatures &features,
                       bool uniform_blocks)
    {
        const ProgramBuilder builder(features);
        const auto resolution = builder.resolve();
        // A source ends in "}" without a line break; the one added here ends the golden file
        // properly.
        std::string vertex =
            builder.create_source(resolution, ProgramBuilder::VERTEX, uniform_blocks) + "\n";
        std::string fragment =
            builder.create_source(resolution, ProgramBuilder::FRAGMENT, uniform_blocks) + "\n";
        // The comparison comes before the legacy version line is added, so the golden files hold
        // just what the builder wrote.
        expect_file(name + ".vert", vertex);
        expect_file(name + ".frag", fragment);
        // Legacy sources have no version line, so GL compiles them as GLSL 1.10, on a 1.20
        // context too: check them as that (without the line glslangValidator reads ES).
        if (features.legacy) {
            vertex = "#version 110\n" + vertex;
            fragment = "#version 110\n" + fragment;
        }
        EXPECT_EQ(validate(vertex, ProgramSyntax::VERTEX), "") << vertex;
        EXPECT_EQ(validate(fragment, ProgramSyntax::FRAGMENT), "") << fragment;
        EXPECT_EQ(link(vertex, fragment), "");
    }

private:
    static void expect_file(const std::string &name, const std::string &text)
    {
        const std::string path = QOR_SOURCE_DIR "/gl/shaderlang/golden/standard_" + name;
        // Only the presence of the variable counts, so even the value 0 rewrites the files.
        // Nothing is compared in that mode.
        if (std::getenv("QOR_UPDATE_GOLDENS")) {
            std::ofstream(path) << text;
            return;
        }
        // A file that cannot be opened reads as empty text and fails the comparison, because the
        // text always has at least its line break. A new case therefore needs one updating run
        // first.
        std::ostringstream golden;
        golden << std::ifstream(path).rdbuf();
        EXPECT_EQ(text, golden.str()) << path;
    }
};

TEST_F(StandardSource, MatchesTheGoldenSources)
{
    // The name is part of the golden file names, so it must be unique. "everything" and
    // "no_uniform_buffers" differ only in uniform_blocks, which shows the same uniforms inside and
    // outside blocks.
    const struct {
        const char *name;
        const char *letters;
        unsigned lights;
        unsigned clip_planes;
        bool legacy;
        bool uniform_blocks;
    } cases[] = {
        {"default", "", 1, 1, false, true},
        {"lighting_1", "mlp", 1, 1, false, true},
        {"lighting_3", "mlp", 3, 1, false, true},
        {"clipping", "mc", 1, 3, false, true},
        {"normal_map", "tmlpn", 2, 1, false, true},
        {"shadow", "mls", 1, 1, false, true},
        {"fog", "tf", 1, 1, false, true},
        {"sky_reflection", "mlpye", 2, 1, false, true},
        {"everything", "tmlypnfsec", 2, 2, false, true},
        {"no_uniform_buffers", "tmlypnfsec", 2, 2, false, false},
        {"legacy", "tmlpnfse", 2, 1, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_golden(c.name, features_from_letters(c.letters, c.legacy, c.lights, c.clip_planes),
                      c.uniform_blocks);
    }
}

// vd is an array of the vertex stage that the vertex stage uses too, so its elements are
// computed into a local before they are passed on.
TEST_F(StandardSource, ArraysPassedOnAreComputedIntoLocals)
{
    // Two lights give the per-light arrays two elements, hence the i<2 expected below; with one
    // there would be no loop.
    StandardFeatures features(false);
    features.max_lights = 2;
    // The fragment stage reads vd through sum and vd2 through fd, so both are passed on. vd2 has
    // no user in the vertex stage and is inlined into its output.
    features.custom = "fragment vec4 frag_color = vec4(sum, 1.0);"
                      " fragment vec3 sum[i] = normalize(vd[i])+fd[i];"
                      " fragment vec3 fd[i] = vd2[i];"
                      " vertex vec3 vd2[i] = vd[i]*2.0;"
                      " vertex vec3 vd[i] = light_sources[i].position.xyz;";
    const ProgramBuilder builder(features);
    const auto resolution = builder.resolve();
    const std::string vertex = builder.create_source(resolution, ProgramBuilder::VERTEX, true);
    const std::string fragment = builder.create_source(resolution, ProgramBuilder::FRAGMENT, true);
    // The order matters: the local is declared before the loop and filled before v_vd and v_vd2
    // read it.
    EXPECT_NE(vertex.find("\tvec3 vd[2];\n\tfor(int i=0; i<2; ++i)\n\t{\n"
                          "\t\tvd[i] = light_sources[i].position.xyz;\n"
                          "\t\tv_vd[i] = vd[i];\n"
                          "\t\tv_vd2[i] = vd[i]*2.0;\n"),
              std::string::npos)
        << vertex;
    EXPECT_EQ(link(vertex, fragment), "") << vertex << '\n' << fragment;
}

TEST_F(StandardSource, TypesMustBeStructs)
{
    // The type text lacks the struct keyword and a body, which create_type_declaration() rejects.
    const ProgramBuilder::StandardVariable bad_type{ProgramBuilder::TYPE, "Light", "vec4", nullptr,
                                                    nullptr};
    const ProgramBuilder::StandardVariable light{ProgramBuilder::UNIFORM, "light", "Light", nullptr,
                                                 nullptr};
    ProgramBuilder::ResolvedVariable variable("light");
    variable.definition = &light;
    const ProgramBuilder builder(StandardFeatures(false));
    const auto resolution = builder.resolve();
    const ProgramBuilder::SourceWriter writer(builder, resolution, false);
    // Catching the base class and reading typeid through the reference gives the thrown type, so
    // the two errors can be told apart. Without a throw the declaration is returned and the
    // comparison fails. The variable is captured by reference, so the second call sees the type
    // set in between.
    auto error = [&writer, &variable] {
        try {
            return writer.create_type_declaration(variable);
        } catch (const std::logic_error &e) {
            return std::string(typeid(e).name()) + ": " + e.what();
        }
    };
    EXPECT_EQ(error(), std::string(typeid(std::logic_error).name()) + ": no type");
    variable.type_definition = &bad_type;
    EXPECT_EQ(error(),
              std::string(typeid(invalid_variable_definition).name()) + ": invalid typedef");
}

} // namespace
} // namespace Qor::GL
