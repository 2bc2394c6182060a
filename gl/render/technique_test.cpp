#include "gl/render/technique.h"

#include "core/key_error.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/collectionobjectloader.h"
#include "datafile/data_error.h"
#include "datafile/packsource.h"
#include "datafile/testpack.h"
#include "gl/render/material.h"
#include "gl/testing/loadtext.h"
#include "io/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace Qor::GL {
namespace {

using Testing::load_error;
using Testing::load_text;

// Names the next holder, or a technique: a chain that reaches deep into its collection's loads.
struct Holder {
    Holder *next = nullptr;
    Technique *technique = nullptr;

    class Loader : public DataFile::CollectionObjectLoader<Holder> {
    public:
        Loader(Holder &h, DataFile::Collection &c)
            : DataFile::CollectionObjectLoader<Holder>(h, c)
        {
            add("next", &Holder::next);
            add("technique", &Holder::technique);
        }
    };
};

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

    // link0.tech with a pass, and link1.tech to link<links>.tech, each inheriting the one before.
    void add_chain(int links)
    {
        files.add_object("link0.tech", "pass \"\" { };");
        for (int n = 1; n <= links; ++n)
            files.add_object("link" + std::to_string(n) + ".tech",
                             texts.emplace_back("inherit \"link" + std::to_string(n - 1) +
                                                ".tech\";")
                                 .c_str());
    }

    // As many levels of inheritance as the limit allows: none is left from an earlier load.
    void expect_full_depth_of_inheritance()
    {
        add_chain(256);
        EXPECT_TRUE(item("link256.tech").has_pass(Tag()));
    }

    const Material *material(const std::string &name) { return &collection.get<Material>(name); }

    static const Material *material_of(const Technique &technique, const char *pass)
    {
        return technique.get_pass(Tag(pass)).get_material();
    }

    // Where the source reads them.
    std::list<std::string> texts;
    DataFile::BuiltinSource files;
    DataFile::Collection collection;
};

TEST_F(TechniqueFiles, PassesAreKeptUnderTheirTags)
{
    const Technique empty;
    EXPECT_FALSE(empty.has_pass(Tag()));
    try {
        empty.get_pass(Tag("shadow"));
        ADD_FAILURE() << "an empty technique has a pass";
    } catch (const key_error &e) {
        EXPECT_STREQ(e.what(), "Qor::GL::Tag(\"shadow\")");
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
    RenderPass &pass = added.add_pass(Tag("x"));
    EXPECT_THROW(added.add_pass(Tag("x")), key_error);
    // Also on a technique that is not const.
    EXPECT_EQ(&added.get_pass(Tag("x")), &pass);
}

// A damaged file that holds no pass is refused when it is loaded, not when a pass is drawn.
TEST_F(TechniqueFiles, DataWithoutAPassAreRefusedAtTheirEnd)
{
    files.add_object("zero.tech", "");
    files.add_object("cut.tech", "// The listing, drawn in the stage pipeline's pass. The\n");
    for (const char *name : {"zero.tech", "cut.tech"}) {
        try {
            item(name);
            ADD_FAILURE() << name << ": loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.get_source(), name);
            EXPECT_TRUE(std::string(e.what()).ends_with(": Qor::GL::empty_technique (no pass)"))
                << e.what();
        }
    }
    Technique commented;
    EXPECT_EQ(load_error(Technique::Loader(commented, collection), "\n\n// only this\n",
                         "test.tech"),
              "test.tech:4: Qor::GL::empty_technique (no pass)");
    // A technique of nothing but the default pass, or inherited passes, is sound.
    EXPECT_TRUE(load("pass \"\" { };").has_pass(Tag()));
    EXPECT_TRUE(load("inherit \"base.tech\";").has_pass(Tag("glow")));
}

// Taken for a pass it lacks, a technique is refused at once, by its name.
TEST_F(TechniqueFiles, TakenForAPassTheyMustHave)
{
    EXPECT_EQ(&Technique::get_with_pass(collection, "base.tech", Tag("glow")), &item("base.tech"));
    files.add_object("glow.tech", "pass \"glow\" { };");
    try {
        Technique::get_with_pass(collection, "glow.tech", Tag());
        ADD_FAILURE() << "taken without the pass";
    } catch (const DataFile::data_error &e) {
        EXPECT_STREQ(e.what(), "glow.tech: Qor::key_error (Qor::GL::Tag(\"\"))");
    }
    EXPECT_THROW(Technique::get_with_pass(collection, "none.tech", Tag()), key_error);
}

TEST_F(TechniqueFiles, StatementErrors)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"pass \"a\" { };\npass \"a\" { };", "test.tech:2: Qor::key_error (Qor::GL::Tag(\"a\"))"},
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
    expect_full_depth_of_inheritance();
}

// Techniques of a pack's collection file load as the file reaches them: one inherited before its
// own statement is not there yet, no cycle.
TEST_F(TechniqueFiles, InheritingFromFurtherOnInACollectionFileIsNoCycle)
{
    const std::string pack = DataFile::Test::make_pack(
        {{"x.coll", "technique \"child\" { inherit \"parent\"; };\ntechnique \"parent\" { };",
          "object \"child\" \"technique\"; object \"parent\" \"technique\";"}});
    IO::Memory io(pack.data(), pack.size());
    DataFile::PackSource source;
    source.add_pack_io(io, "x.qdp");
    collection.add_source(source);
    try {
        item("parent");
        ADD_FAILURE() << "loaded";
    } catch (const DataFile::data_error &e) {
        EXPECT_STREQ(e.what(), "x.qdp/x.coll:1: Qor::DataFile::forward_reference (item "
                               "\"parent\" is named before x.qdp/x.coll, which declares it, has "
                               "loaded it)");
    }
}

// A technique that its collection holds is no longer loading, though the collection file that
// stored it goes on: a later technique of the file inherits it, whichever is asked for first.
TEST_F(TechniqueFiles, InheritingFromEarlierInACollectionFileLoadsWhicheverIsAskedFirst)
{
    const std::string pack = DataFile::Test::make_pack(
        {{"x.coll", "technique \"parent\" { pass \"\" { }; };\ntechnique \"child\" { inherit "
                    "\"parent\"; };",
          "object \"parent\" \"technique\"; object \"child\" \"technique\";"}});
    IO::Memory io(pack.data(), pack.size());
    DataFile::PackSource source;
    source.add_pack_io(io, "x.qdp");
    for (const char *first : {"parent", "child"}) {
        SCOPED_TRACE(first);
        DataFile::Collection techniques;
        techniques.add_type<Technique>().keyword("technique");
        techniques.add_source(source);
        techniques.get<Technique>(first);
        EXPECT_TRUE(techniques.get<Technique>("child").has_pass(Tag()));
    }
}

// A chain of items reaching deep into the collection's loads before its techniques inherit one
// another: the collection refuses it within the techniques, which leave no level behind.
TEST_F(TechniqueFiles, ACollectionRefusingALongChainLeavesNoLevelOfInheritance)
{
    collection.add_type<Holder>().keyword("holder").suffix(".holder");
    add_chain(256);
    const std::size_t holders = DataFile::Collection::max_load_depth - 100;
    for (std::size_t n = 0; n < holders; ++n)
        files.add_object("h" + std::to_string(n) + ".holder",
                         texts.emplace_back(n + 1 < holders ? "next \"h" + std::to_string(n + 1) +
                                                                  ".holder\";"
                                                            : "technique \"link256.tech\";")
                             .c_str());
    try {
        collection.get<Holder>("h0.holder");
        ADD_FAILURE() << "loaded";
    } catch (const DataFile::data_error &e) {
        EXPECT_NE(std::string(e.what()).find(".tech:1: Qor::DataFile::load_too_deep"),
                  std::string::npos)
            << e.what();
    }
    expect_full_depth_of_inheritance();
}

// Each file of a chain loads inside the one that inherits it: past a limit the chain is refused
// before the stack runs out.
TEST_F(TechniqueFiles, LongInheritanceChainsAreRefused)
{
    const int links = 10000;
    add_chain(links);
    for (int top : {257, links}) {
        try {
            item("link" + std::to_string(top) + ".tech");
            ADD_FAILURE() << top << " links: loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "link" + std::to_string(top - 256) +
                          ".tech:1: Qor::GL::inheritance_too_deep (link" +
                          std::to_string(top - 257) +
                          ".tech beyond 256 levels of inheritance)");
        }
    }
    EXPECT_TRUE(item("link256.tech").has_pass(Tag()));
}

} // namespace
} // namespace Qor::GL
