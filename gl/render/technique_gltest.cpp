/*
 * Checks that texture and uniform substitutions in an inherit block reach the passes that have the
 * slot, and leave other passes and the inherited technique alone. The fixture fills a collection
 * with a program, two textures and a base technique; the tests load child techniques against it.
 * Textures are compared by address, uniform values are read back from each pass's data.
 */
#include <gtest/gtest.h>

#include "gl/render/technique.h"

#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "gl/program.h"
#include "gl/programdata.h"
#include "gl/render/texturing.h"
#include "gl/testing/loadtext.h"
#include "gl/testing/testshaders.h"
#include "gl/texture2d.h"
#include "gl/uniformscalar.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

// A base technique whose passes have texture and uniform slots, over a program with the
// uniforms "gain" and "bias".
class InheritedSlots : public testing::Test {
protected:
    InheritedSlots()
    {
        collection.add_type<Technique>().keyword("technique").suffix(".tech");
        collection.add_source(files);
        collection.add("biased",
                       new Program(Testing::vertex_source("ATTRIBUTE vec4 vertex;\n"
                                                          "uniform float gain, bias;\n"
                                                          "void main() { gl_Position = vertex * "
                                                          "gain + bias; }\n"),
                                   Testing::constant_fragment()));
        // Stored as Texture, the type by which the texture statement and the helper below ask for
        // them.
        collection.add<Texture>("stone", new Texture2D);
        collection.add<Texture>("wood", new Texture2D);
        // The passes differ in what a substitution can find: the default pass has values but no
        // slot for "bias", "shadow" has both uniform slots but no values and its texture on unit
        // 2, and "glow" has a texture without a slot name and no program.
        files.add_object("base.tech",
                         "pass \"\" {\n"
                         "  shader \"biased\";\n"
                         "  uniforms { uniform \"gain\" 1.0; uniform \"bias\" 0.5; };\n"
                         "  uniform_slot \"gain\";\n"
                         "  texunit 0 \"diffuse_map\" { texture \"stone\"; };\n"
                         "};\n"
                         "pass \"shadow\" {\n"
                         "  shader \"biased\";\n"
                         "  uniform_slot \"gain\";\n"
                         "  uniform_slot \"bias\";\n"
                         "  texunit 2 \"diffuse_map\" { texture \"stone\"; };\n"
                         "};\n"
                         "pass \"glow\" { texunit 0 { texture \"stone\"; }; };\n");
    }

    Technique load(const std::string &text)
    {
        Technique technique;
        Testing::load_text(Technique::Loader(technique, collection), text, "test.tech");
        return technique;
    }

    const Texture *texture(const std::string &name) { return &collection.get<Texture>(name); }

    static const Texture *attached(const Technique &technique, const char *pass, unsigned unit)
    {
        // The pass must have texturing, as the pointer is not tested; an unknown pass throws
        // key_error.
        return technique.get_pass(Tag(pass)).get_texturing()->get_attached_texture(unit);
    }

    // The value of a float uniform of a pass; NaN when the pass has none.
    static float value(const Technique &technique, const char *pass, const std::string &name)
    {
        const ProgramData *data = technique.get_pass(Tag(pass)).get_shader_data();
        if (!data)
            return NAN;
        const auto names = data->get_uniform_names();
        // Tested first, so that a missing uniform gives NaN. NaN equals nothing, itself included,
        // so tests for absence need isnan.
        if (std::find(names.begin(), names.end(), name) == names.end())
            return NAN;
        // A cast to a reference throws std::bad_cast when the uniform is not a single float, which
        // fails the test.
        return dynamic_cast<const UniformScalar<float> &>(data->get_uniform(name)).get_value();
    }

    // Declared before the collection and so destroyed after it: the collection goes on reading
    // from this source, as "base.tech" is added after add_source.
    DataFile::BuiltinSource files;
    DataFile::Collection collection;
};

TEST_F(InheritedSlots, TexturesAreReplacedInEveryPassWithTheSlot)
{
    // One statement reaches unit 0 of the default pass and unit 2 of "shadow". "glow" uses the
    // same texture but names no slot, so it keeps "stone".
    const Technique child = load("inherit \"base.tech\" { texture \"diffuse_map\" \"wood\"; };");
    EXPECT_EQ(attached(child, "", 0), texture("wood"));
    EXPECT_EQ(attached(child, "shadow", 2), texture("wood"));
    EXPECT_EQ(attached(child, "glow", 0), texture("stone"));
    EXPECT_TRUE(child.has_shaders());

    // The base is shared by whatever inherits it, so a change here would show up in other
    // techniques.
    const Technique &base = collection.get<Technique>("base.tech");
    EXPECT_EQ(attached(base, "", 0), texture("stone"));
    EXPECT_EQ(attached(base, "shadow", 2), texture("stone"));

    // "wood" exists, so the error can only come from the slot.
    Technique missing_slot;
    EXPECT_EQ(Testing::load_error(Technique::Loader(missing_slot, collection),
                                  "inherit \"base.tech\" { texture \"normal_map\" \"wood\"; };",
                                  "test.tech"),
              "test.tech:1: Qor::key_error (\"normal_map\")");
}

TEST_F(InheritedSlots, UniformsAreReplacedPerPass)
{
    // "unknown" is no slot of any pass, and the load must still succeed.
    const Technique child = load("inherit \"base.tech\" {\n"
                                 "  uniforms { uniform \"gain\" 4.0; uniform \"unknown\" 1.0; };\n"
                                 "};\n");
    EXPECT_EQ(value(child, "", "gain"), 4.0f);
    EXPECT_EQ(value(child, "", "bias"), 0.5f);
    // The pass had no values: it starts from none.
    EXPECT_EQ(value(child, "shadow", "gain"), 4.0f);
    // The slot exists but nothing gave it a value; the default pass's 0.5 must not appear here.
    EXPECT_TRUE(std::isnan(value(child, "shadow", "bias")));
    // Without a uniform slot no set is made, not even an empty one.
    EXPECT_EQ(child.get_pass(Tag("glow")).get_shader_data(), nullptr);

    const Technique &base = collection.get<Technique>("base.tech");
    EXPECT_EQ(value(base, "", "gain"), 1.0f);
    EXPECT_EQ(base.get_pass(Tag("shadow")).get_shader_data(), nullptr);

    // Each pass gets a set of its own.
    Technique twice(child);
    ProgramData values;
    // Only "shadow" has a slot for "bias". The default pass has a uniform of that name but no
    // slot, so it stays at 0.5.
    values.uniform("bias", 2.0f);
    EXPECT_TRUE(twice.replace_uniforms(values));
    EXPECT_EQ(value(twice, "shadow", "bias"), 2.0f);
    EXPECT_EQ(value(twice, "", "bias"), 0.5f);
    // The copy was made before the replacement and must not share its sets with the child.
    EXPECT_TRUE(std::isnan(value(child, "shadow", "bias")));

    ProgramData unmatched;
    unmatched.uniform("unknown", 1.0f);
    EXPECT_FALSE(twice.replace_uniforms(unmatched));
}

} // namespace
} // namespace Qor::GL
