/*
 * Checks how the text of a pipeline file becomes a PipelineTemplate, or an error with its line and
 * cause. The fixture owns a collection with one lighting item, and its helpers run a new
 * PipelineTemplate::Loader over a given text. The tests then read the template's public fields:
 * passes with their blend, depth test and lighting, sample bounds, and effect slots. Effects are
 * inspected as templates through dynamic_cast and never created, so no picture size is needed. The
 * registry test changes a registry that outlives it, which is why its keyword must be new on each
 * run.
 */
#include "gl/postprocess/pipelinetemplate.h"

#include "core/key_error.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/derivedobjectloader.h"
#include "gl/postprocess/ambientocclusion.h"
#include "gl/postprocess/bloom.h"
#include "gl/postprocess/colorcurve.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::load_error;
using Testing::load_text;

// An effect type that the tests register themselves; its effects are never made.
class Marker : public PostProcessor {
public:
    class Template : public PostProcessor::Template {
    public:
        // Chained onto the base loader, so a marker block takes "size_divisor" beside its own
        // "value"; the registry test sets both in one block.
        class Loader
            : public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader> {
        public:
            explicit Loader(Template &tmpl)
                : DerivedObjectLoader<Template, PostProcessor::Template::Loader>(tmpl)
            {
                // Bound straight to the member, with no setter in between that could refuse a
                // number.
                add("value", &Template::value);
            }
        };

        // Pure virtual in the base, so it has to be defined before a Marker::Template can be made
        // at all. Null is an allowed result and stands for an empty slot.
        PostProcessor *create(unsigned, unsigned) const override { return nullptr; }

        // Starts at 0 so that the 7 which the registry test reads back can have come from the text
        // alone.
        int value = 0;
    };
};

// A keyword no earlier registration of the process used, so that repeated runs register anew.
std::string fresh_keyword()
{
    // Static, so the count goes on when the test is repeated in one process: the first call gives
    // "marker0", the next "marker1". Starting again at 0 would make register_type throw key_error,
    // because the registry still holds the earlier keyword.
    static unsigned serial = 0;
    return "marker" + std::to_string(serial++);
}

// Lighting items by name; templates loaded from text with or without the collection.
class PipelineFiles : public testing::Test {
protected:
    PipelineFiles()
    {
        collection.add_type<Lighting>().suffix(".lightn").keyword("lighting");
        collection.add_source(files);
        // Three different channels, so that a mix-up of their order shows. All are sums of powers
        // of two, which a float holds exactly, so the tests may compare them with ==.
        files.add_object("sun.lightn", "ambient 0.5 0.25 0.125;");
    }

    // Uses a new loader for each call but writes into the caller's template, so a second load on
    // the same template replaces values such as the sample bounds.
    void load(PipelineTemplate &tmpl, const std::string &text)
    {
        load_text(PipelineTemplate::Loader(tmpl, collection), text);
    }

    // Wraps the statements in a single pass and returns that pass. The template must hold no
    // passes before the call. The reference points into tmpl.passes, so it lasts only while the
    // template lives and its passes are left alone.
    const PipelineTemplate::Pass &load_pass(PipelineTemplate &tmpl, const std::string &states)
    {
        load(tmpl, "pass \"\" \"scene\" { " + states + " };");
        // ASSERT_EQ works only in functions that return void. A wrong count is therefore just
        // recorded here, and at(0) throws if no pass was loaded instead of reading past the end.
        EXPECT_EQ(tmpl.passes.size(), 1u);
        return tmpl.passes.at(0);
    }

    // Declared before the collection that refers to it: members are destroyed in reverse order, so
    // the collection goes first.
    DataFile::BuiltinSource files;
    DataFile::Collection collection;
};

TEST_F(PipelineFiles, TopLevelStatements)
{
    PipelineTemplate defaults;
    EXPECT_FALSE(defaults.hdr);
    EXPECT_FALSE(defaults.alpha);
    EXPECT_EQ(defaults.min_samples, 0u);
    EXPECT_EQ(defaults.max_samples, 0u);

    PipelineTemplate tmpl;
    // A single number sets both bounds, so "multisample 4" gives 4 and 4; the two numbers further
    // down set them apart, as 2 and 8.
    load(tmpl, "hdr true;\nalpha true;\nmultisample 4;\n"
               "pass \"opaque\" \"scene\" { };\npass \"\" \"\" { };\npass \"glow\" \"scene\" { };");
    EXPECT_TRUE(tmpl.hdr);
    EXPECT_TRUE(tmpl.alpha);
    EXPECT_EQ(tmpl.min_samples, 4u);
    EXPECT_EQ(tmpl.max_samples, 4u);
    // Must stop the test on failure, since the loop below indexes three passes without a check.
    ASSERT_EQ(tmpl.passes.size(), 3u);
    const char *const expected[][2] = {{"opaque", "scene"}, {"", ""}, {"glow", "scene"}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(tmpl.passes[i].tag, expected[i][0]);
        EXPECT_EQ(tmpl.passes[i].renderable_name, expected[i][1]);
        // A pass that names no state holds null for all three, not a default object.
        EXPECT_FALSE(tmpl.passes[i].blend || tmpl.passes[i].depth_test || tmpl.passes[i].lighting);
    }

    load(tmpl, "multisample 2 8;");
    EXPECT_EQ(tmpl.min_samples, 2u);
    EXPECT_EQ(tmpl.max_samples, 8u);
}

TEST_F(PipelineFiles, PassStates)
{
    struct BlendCase {
        const char *statement;
        // Null where the statement spells out its factors: the pass must then hold a Blend of its
        // own, not one of the shared presets.
        const Blend *preset;
        BlendFactor src;
        BlendFactor dst;
    };
    const std::vector<BlendCase> blends = {
        {"blend \"alpha\";", &Blend::alpha(), SRC_ALPHA, ONE_MINUS_SRC_ALPHA},
        {"blend \"additive\";", &Blend::additive(), ONE, ONE},
        {"blend \"additive_alpha\";", &Blend::additive_alpha(), SRC_ALPHA, ONE},
        {"blend DST_COLOR ZERO;", nullptr, DST_COLOR, ZERO},
        // The later statement decides; the preset before it is let go, not deleted.
        {"blend \"alpha\"; blend ONE ONE;", nullptr, ONE, ONE},
        {"blend ONE ONE; blend \"additive_alpha\";", &Blend::additive_alpha(), SRC_ALPHA, ONE},
    };
    for (const BlendCase &c : blends) {
        SCOPED_TRACE(c.statement);
        PipelineTemplate tmpl;
        const Blend *blend = load_pass(tmpl, c.statement).blend.get();
        ASSERT_TRUE(blend);
        // Addresses are compared because factors alone can't tell the two apart: "blend ONE ONE"
        // has the same factors as the additive preset, yet must be a separate object.
        if (c.preset)
            EXPECT_EQ(blend, c.preset);
        else
            EXPECT_TRUE(blend != &Blend::alpha() && blend != &Blend::additive() &&
                        blend != &Blend::additive_alpha());
        EXPECT_EQ(blend->get_equation(), FUNC_ADD);
        EXPECT_EQ(blend->get_src_factor(), c.src);
        EXPECT_EQ(blend->get_dst_factor(), c.dst);
    }

    struct DepthCase {
        const char *statement;
        // Used only as a flag for whether the pass must point at the shared lequal() object.
        // "depth_test LEQUAL" compares in the same way as the preset, so again the address
        // decides.
        const DepthTest *preset;
        Predicate compare;
    };
    const std::vector<DepthCase> depth_tests = {
        {"depth_test \"lequal\";", &DepthTest::lequal(), LEQUAL},
        {"depth_test LEQUAL;", nullptr, LEQUAL},
        {"depth_test \"lequal\"; depth_test GREATER;", nullptr, GREATER},
    };
    for (const DepthCase &c : depth_tests) {
        SCOPED_TRACE(c.statement);
        PipelineTemplate tmpl;
        const DepthTest *depth_test = load_pass(tmpl, c.statement).depth_test.get();
        ASSERT_TRUE(depth_test);
        EXPECT_EQ(depth_test == &DepthTest::lequal(), c.preset != nullptr);
        EXPECT_EQ(depth_test->get_compare(), c.compare);
        // No statement in the table mentions depth writes, so they have to stay on for presets and
        // written predicates alike.
        EXPECT_TRUE(depth_test->get_write());
    }

    PipelineTemplate named;
    // A quoted name yields the collection's own item, not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(load_pass(named, "lighting \"sun.lightn\";").lighting.get(),
              &collection.get<Lighting>("sun.lightn"));
    PipelineTemplate written;
    // The block comes after the name and replaces it, with a new Lighting that belongs to the
    // pass. Its ambient colour has three numbers, and alpha is filled in as 1.
    const Lighting *inline_lighting =
        load_pass(written, "lighting \"sun.lightn\"; lighting { ambient 1 0 0; };").lighting.get();
    ASSERT_TRUE(inline_lighting);
    EXPECT_NE(inline_lighting, &collection.get<Lighting>("sun.lightn"));
    EXPECT_EQ(inline_lighting->get_ambient(), Color(1, 0, 0, 1));
    // Leaving the shared item must not delete it.
    named.passes.clear();
    EXPECT_EQ(collection.get<Lighting>("sun.lightn").get_ambient(), Color(0.5f, 0.25f, 0.125f, 1));
}

// Statements that fail, with the start of the error.
TEST_F(PipelineFiles, Errors)
{
    // The error is matched as a prefix, so a row may stop where the rest of the message doesn't
    // matter, as after "conversion of 'PLUS'".
    struct Case {
        const char *text;
        const char *error;
    };
    // The letters after a keyword in invalid_signature give the arguments found: "s" a string, "i"
    // an integer, "e" a bare word. Thus "multisample 1 2 3" reports iii. In the row with -1 and
    // 99999999999 the conversion error wins: the second number exceeds 32 bits and fails before
    // the range of the first is looked at.
    const std::vector<Case> cases = {
        {"pass \"\" \"s\" { blend \"mix\"; };", "test:1: Qor::key_error (\"mix\")"},
        {"pass \"\" \"s\" { depth_test \"less\"; };", "test:1: Qor::key_error (\"less\")"},
        {"pass \"\" \"s\" { blend ONE PLUS; };",
         "test:1: Qor::lexical_error (conversion of 'PLUS'"},
        {"pass \"\" \"s\" { depth_test LEQ; };", "test:1: Qor::lexical_error (conversion of 'LEQ'"},
        {"pass \"\" \"s\" { blend ONE; };", "test:1: Qor::DataFile::invalid_signature (blend e)"},
        {"pass \"\" \"s\" { lighting \"moon.lightn\"; };",
         "test:1: Qor::key_error (\"moon.lightn\")"},
        {"pass \"\" \"s\" { lighting { fog_density -1; }; };",
         "test:1: std::invalid_argument (Lighting::set_fog_density)"},
        {"pass \"only a tag\";", "test:1: Qor::DataFile::invalid_signature (pass s)"},
        {"multisample 1 2 3;", "test:1: Qor::DataFile::invalid_signature (multisample iii)"},
        {"multisample -1 99999999999;", "test:1: Qor::lexical_error (conversion of '99999999999'"},
        {"hdr 1;", "test:1: Qor::DataFile::invalid_signature (hdr i)"},
        {"postprocessor \"x\" { bloom; colorcurve; };",
         "test:1: std::logic_error (Only one postprocessor allowed per slot)"},
        {"postprocessor \"x\" { postprocessor \"y\"; };",
         "test:1: Qor::DataFile::unknown_keyword (postprocessor)"},
        {"film_grain;", "test:1: Qor::DataFile::unknown_keyword (film_grain)"},
        {"bloom { radius \"wide\"; };", "test:1: Qor::DataFile::invalid_signature (radius s)"},
    };
    for (const Case &c : cases) {
        PipelineTemplate tmpl;
        const std::string error = load_error(PipelineTemplate::Loader(tmpl, collection), c.text);
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
    }

    PipelineTemplate tmpl;
    // This loader was made without a collection, so a lighting name can't be looked up. The error
    // names the type being loaded, the pass.
    EXPECT_EQ(load_error(PipelineTemplate::Loader(tmpl), "pass \"\" \"s\" { lighting \"sun\"; };"),
              "test:1: Qor::DataFile::no_collection (Qor::GL::PipelineTemplate::Pass)");
    // Inline lighting needs no collection.
    load_text(PipelineTemplate::Loader(tmpl), "pass \"\" \"s\" { lighting { }; };");
    // Also shows that the failed load left no pass behind: it would come first and hold no
    // lighting.
    EXPECT_TRUE(tmpl.passes.at(0).lighting);
}

// What the builder or the effects' setters would refuse fails at its statement, in the file.
TEST_F(PipelineFiles, ValuesThatCannotBeBuiltFailAtTheirLine)
{
    const std::string divisor = "std::out_of_range (PostProcessor::Template::Loader::size_divisor)";
    const std::string radius = "std::invalid_argument (Bloom::set_radius)";
    const std::string strength = "std::invalid_argument (Bloom::set_strength)";
    const std::string samples = "std::out_of_range (AmbientOcclusion::set_n_samples)";
    const std::string gamma = "std::invalid_argument (ColorCurve::set_gamma)";
    const std::string response = "std::invalid_argument (ColorCurve::set_brightness_response)";
    const std::string multisample = "std::out_of_range (PipelineTemplate::Loader::multisample)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bloom {\n  radius 0;\n};", radius},
        {"bloom {\n  radius -1;\n};", radius},
        // Three radii do not fit an int.
        {"bloom {\n  radius 1e9;\n};", radius},
        {"bloom {\n  strength -0.01;\n};", strength},
        {"bloom {\n  strength 1.01;\n};", strength},
        // No pipeline is that large: the effect's pictures would be empty.
        {"bloom {\n  size_divisor 65536;\n};", divisor},
        {"ambient_occlusion {\n  size_divisor 4294967295;\n};", divisor},
        {"postprocessor \"x\" { bloom {\n  size_divisor -4;\n}; };", divisor},
        {"ambient_occlusion {\n  samples 0;\n};", samples},
        {"ambient_occlusion {\n  samples 33;\n};", samples},
        {"colorcurve {\n  gamma 0.09;\n};", gamma},
        {"colorcurve {\n  gamma 10.01;\n};", gamma},
        {"colorcurve {\n  brightness_response 0;\n};", response},
        {"colorcurve {\n  brightness_response 1.0001;\n};", response},
        // More samples than the most, or than any GL has.
        {"hdr true;\nmultisample 8 4;", multisample},
        {"hdr true;\nmultisample 65;", multisample},
        {"hdr true;\nmultisample -1;", multisample},
    };
    for (const auto &[text, cause] : cases) {
        PipelineTemplate tmpl;
        EXPECT_EQ(load_error(PipelineTemplate::Loader(tmpl), "pass \"\" \"s\" { };\n" + text,
                             "code.pip"),
                  "code.pip:3: " + cause)
            << text;
    }

    // The bounds themselves load; the most samples may be left to GL.
    PipelineTemplate tmpl;
    // Three times 7e8 is 2.1e9, still below the int limit of 2147483647, whereas 1e9 in the table
    // above gives 3e9.
    load(tmpl, "bloom { radius 7e8; strength 0; size_divisor 65535; };\n"
               "bloom { radius 1e-30; strength 1; };\n"
               "ambient_occlusion { samples 1; }; ambient_occlusion { samples 32; };\n"
               "colorcurve { gamma 0.1; brightness_response 1; }; colorcurve { gamma 10; };\n"
               "multisample 64;");
    EXPECT_EQ(tmpl.postprocessors.size(), 6u);
    EXPECT_EQ(tmpl.min_samples, 64u);
    // A lone 65 is refused above, yet the upper bound alone may be the largest 32-bit number: the
    // limit of 64 applies to the lower bound.
    load(tmpl, "multisample 0 4294967295;");
    EXPECT_EQ(tmpl.max_samples, 4294967295u);
}

TEST_F(PipelineFiles, EffectSlots)
{
    PipelineTemplate tmpl;
    // Slots follow the order of the file, whether an effect stands alone or inside a postprocessor
    // block. A block without an effect still takes a slot, with a null template.
    load(tmpl, "bloom { radius 3; };\n"
               "postprocessor \"fade\" { };\n"
               "colorcurve { gamma 2.2; size_divisor 2; };\n"
               "postprocessor \"occlusion\" { ambient_occlusion { samples 8; }; };\n"
               "postprocessor \"\" { colorcurve; };");
    ASSERT_EQ(tmpl.postprocessors.size(), 5u);
    const auto &slots = tmpl.postprocessors;
    const char *const names[] = {"", "fade", "", "occlusion", ""};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(slots[i].slot_name, names[i]) << i;

    // The cast gives null for another effect's template, and the ASSERT then stops the test before
    // the fields are read.
    auto *bloom = dynamic_cast<const Bloom::Template *>(slots[0].postprocessor.get());
    ASSERT_TRUE(bloom);
    EXPECT_EQ(bloom->radius, 3.0f);
    // Compared with a new template instead of a number, so the test holds when the default
    // strength changes.
    EXPECT_EQ(bloom->strength, Bloom::Template().strength);
    EXPECT_FALSE(slots[1].postprocessor);
    auto *curve = dynamic_cast<const ColorCurve::Template *>(slots[2].postprocessor.get());
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->gamma, 2.2f);
    // The statement comes from the base loader and works in the same block as the effect's own
    // gamma.
    EXPECT_EQ(curve->size_divisor, 2u);
    auto *occlusion =
        dynamic_cast<const AmbientOcclusion::Template *>(slots[3].postprocessor.get());
    ASSERT_TRUE(occlusion);
    EXPECT_EQ(occlusion->n_samples, 8u);
    EXPECT_TRUE(dynamic_cast<const ColorCurve::Template *>(slots[4].postprocessor.get()));
}

TEST(PipelineTemplateRegistry, LoadersKnowTheTypesRegisteredBeforeThem)
{
    PipelineTemplate::PostProcessorRegistry &registry =
        PipelineTemplate::get_postprocessor_registry();
    // The built-in keyword is taken already, and registering it again throws, even for the same
    // type.
    EXPECT_THROW(registry.register_type<Bloom>("bloom"), key_error);

    const std::string keyword = fresh_keyword();
    const std::string text = keyword + " { value 7; size_divisor 3; };";
    PipelineTemplate before;
    // Has to be made before register_type below: a loader takes its effect keywords from the
    // registry when it is constructed, so this one never learns the new keyword.
    PipelineTemplate::Loader early(before);
    registry.register_type<Marker>(keyword);
    // A refused registration must leave the first in place; the Marker templates loaded below
    // prove that it did.
    EXPECT_THROW(registry.register_type<Bloom>(keyword), key_error);

    EXPECT_NE(load_error(early, text), "");
    EXPECT_TRUE(before.postprocessors.empty());

    PipelineTemplate after;
    // A loader made after the registration knows the keyword at the top level and inside a
    // postprocessor block, so the text is loaded both ways and gives two slots.
    load_text(PipelineTemplate::Loader(after), text + "\npostprocessor \"late\" { " + text + " };");
    ASSERT_EQ(after.postprocessors.size(), 2u);
    for (const PipelineTemplate::PostProcessorSlot &slot : after.postprocessors) {
        auto *marker = dynamic_cast<const Marker::Template *>(slot.postprocessor.get());
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->value, 7);
        EXPECT_EQ(marker->size_divisor, 3u);
    }
    EXPECT_EQ(after.postprocessors[1].slot_name, "late");
}

} // namespace
} // namespace Qor::GL
