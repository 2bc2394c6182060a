#include "gl/render/technique.h"

#include "core/key_error.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "gl/render/material.h"
#include "gl/testing/loadtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::load_error;
using Testing::load_text;

// Techniques from files of a built-in source, materials stored by name.
class TechniqueFiles : public testing::Test {
protected:
    TechniqueFiles()
    {
        collection.add_type<Technique>().keyword("technique").suffix(".tech");
        collection.add_source(files);
        for (const char *name : {"red", "green", "blue"})
            collection.add<Material>(name, new Material);
        files.add_object("base.tech",
                         "pass \"\" { material \"red\"; material_slot \"surface\"; };\n"
                         "pass \"shadow\" { material \"red\"; };\n"
                         "pass \"glow\" { material \"green\"; };\n");
    }

    Technique load(const std::string &text)
    {
        Technique technique;
        load_text(Technique::Loader(technique, collection), text, "test.tech");
        return technique;
    }

    const Technique &item(const std::string &name) { return collection.get<Technique>(name); }

    const Material *material(const std::string &name) { return &collection.get<Material>(name); }

    static const Material *material_of(const Technique &technique, const char *pass)
    {
        return technique.get_pass(Tag(pass)).get_material();
    }

    DataFile::BuiltinSource files;
    DataFile::Collection collection;
};

TEST_F(TechniqueFiles, PassesAreKeptUnderTheirTags)
{
    const Technique empty = load("");
    EXPECT_FALSE(empty.has_pass(Tag()));
    try {
        empty.get_pass(Tag());
        ADD_FAILURE() << "an empty technique has a pass";
    } catch (const key_error &e) {
        EXPECT_NE(std::string(e.what()).find("<cannot display value>"), std::string::npos)
            << e.what();
    }

    const Technique &base = item("base.tech");
    EXPECT_TRUE(base.has_pass(Tag()));
    EXPECT_TRUE(base.has_pass(Tag("shadow")));
    EXPECT_FALSE(base.has_pass(Tag("shadows")));
    EXPECT_FALSE(base.has_shaders());
    EXPECT_EQ(material_of(base, ""), material("red"));
    EXPECT_EQ(base.get_pass(Tag()).get_material_slot(), "surface");

    // Walked in the order of the tags' numbers.
    std::vector<Tag> order;
    for (const auto &[tag, pass] : base.get_passes())
        order.push_back(tag);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    Technique added;
    added.add_pass(Tag("x"));
    EXPECT_THROW(added.add_pass(Tag("x")), key_error);
}

TEST_F(TechniqueFiles, StatementErrors)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"pass \"a\" { };\npass \"a\" { };", "test.tech:2: Qor::key_error"},
        {"inherit \"base.tech\";\npass \"glow\" { };", "test.tech:2: Qor::key_error"},
        {"inherit \"missing.tech\";", "test.tech:1: Qor::key_error"},
        {"pass \"a\" { material \"missing\"; };", "test.tech:1: Qor::key_error"},
        {"pass \"a\" { back_faces \"yes\"; };", "test.tech:1: "},
        {"pass;", "test.tech:1: "},
        // A material that is neither a slot nor a pass.
        {"inherit \"base.tech\" { material \"nothing\" \"blue\"; };",
         "test.tech:1: Qor::key_error"},
    };
    for (const Case &c : cases) {
        Technique technique;
        const std::string error =
            load_error(Technique::Loader(technique, collection), c.text, "test.tech");
        EXPECT_TRUE(error.starts_with(c.error)) << c.text << ": " << error;
    }

    const std::vector<Case> without_collection = {
        {"inherit \"base.tech\";", "test:1: Qor::DataFile::no_collection (Qor::GL::Technique)"},
        {"pass \"a\" { material \"red\"; };",
         "test:1: Qor::DataFile::no_collection (Qor::GL::RenderPass)"},
    };
    for (const Case &c : without_collection) {
        Technique technique;
        EXPECT_EQ(load_error(Technique::Loader(technique), c.text), c.error);
    }
}

TEST_F(TechniqueFiles, InheritingCopiesThePassesAndDropsEarlierOnes)
{
    const Technique child = load("pass \"early\" { };\n"
                                 "inherit \"base.tech\";\n"
                                 "pass \"late\" { material \"blue\"; };\n");
    EXPECT_FALSE(child.has_pass(Tag("early")));
    EXPECT_TRUE(child.has_pass(Tag("shadow")));
    EXPECT_EQ(material_of(child, "late"), material("blue"));
    EXPECT_EQ(material_of(child, "glow"), material("green"));
}

TEST_F(TechniqueFiles, MaterialsAreReplacedBySlotOrByPassOnlyInTheChild)
{
    // By slot: only the pass with that slot, though another has the same material.
    const Technique by_slot = load("inherit \"base.tech\" { material \"surface\" \"blue\"; };");
    EXPECT_EQ(material_of(by_slot, ""), material("blue"));
    EXPECT_EQ(material_of(by_slot, "shadow"), material("red"));
    EXPECT_EQ(material_of(item("base.tech"), ""), material("red"));

    // By pass: every pass that shares the pass's material, whatever its slot.
    const Technique by_pass = load("inherit \"base.tech\" { material \"shadow\" \"blue\"; };");
    EXPECT_EQ(material_of(by_pass, ""), material("blue"));
    EXPECT_EQ(material_of(by_pass, "shadow"), material("blue"));
    EXPECT_EQ(material_of(by_pass, "glow"), material("green"));
    EXPECT_EQ(material_of(item("base.tech"), "shadow"), material("red"));

    // A pass without a material gets one of its own.
    files.add_object("bare.tech", "pass \"a\" { };\npass \"b\" { };\n");
    const Technique bare = load("inherit \"bare.tech\" { material \"a\" \"green\"; };");
    EXPECT_EQ(material_of(bare, "a"), material("green"));
    EXPECT_EQ(material_of(bare, "b"), nullptr);
}

TEST_F(TechniqueFiles, InheritanceCyclesAreRefused)
{
    files.add_object("self.tech", "inherit \"self.tech\";");
    files.add_object("ping.tech", "inherit \"pong.tech\";");
    files.add_object("pong.tech", "inherit \"ping.tech\";");
    for (const char *name : {"self.tech", "ping.tech"}) {
        try {
            item(name);
            ADD_FAILURE() << name << ": loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_NE(std::string(e.what()).find("Qor::GL::inheritance_cycle"), std::string::npos)
                << e.what();
        }
    }
    // Nothing of the failed loads is left marked as in progress.
    collection.add("pong.tech", new Technique(item("base.tech")));
    EXPECT_TRUE(item("ping.tech").has_pass(Tag("glow")));
}

} // namespace
} // namespace Qor::GL
