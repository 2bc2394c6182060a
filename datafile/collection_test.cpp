#include "core/demangle.h"
#include "core/key_error.h"
#include "core/type_mismatch.h"
#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/invalid_signature.h"
#include "datafile/load.h"
#include "datafile/load_cycle.h"
#include "datafile/load_too_deep.h"
#include "datafile/packsource.h"
#include "datafile/parser.h"
#include "datafile/testitems.h"
#include "datafile/testpack.h"
#include "datafile/testwriter.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/testdir.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;

struct Note {
    class Loader : public ObjectLoader<Note> {
    public:
        using ObjectLoader<Note>::ObjectLoader;
    };
};

// A built-in source that counts what it is asked to load.
class CountingSource : public BuiltinSource {
public:
    mutable std::vector<std::string> loads;

    void load(Collection &coll, const CollectionItemTypeBase &type,
              const std::string &name) const override
    {
        loads.push_back(name);
        BuiltinSource::load(coll, type, name);
    }
};

std::string load_collection_file(Collection &coll, const std::string &text)
{
    IO::Memory memory(text.data(), text.size());
    Parser parser(memory, "items");
    return error_of<data_error>([&] { Collection::Loader(coll).load(parser); });
}

class CollectionTest : public ::testing::Test {
protected:
    CollectionTest()
    {
        first.add_object("a.image", "size 1;");
        first.add_object("gen.cub", "size 100;");
        second.add_object("a.image", "size 2;");
        second.add_object("b.image", "size 3;");
        second.add_object("broken.image", "size 4;\nsize \"x\";");
        resources.add_source(first);
        resources.add_source(second);
    }

    CountingSource first;
    CountingSource second;
    Resources resources;
};

TEST_F(CollectionTest, HeldThenCreatorThenSourcesInOrder)
{
    Image &a = resources.get<Image>("a.image");
    EXPECT_EQ(a.size, 1);
    EXPECT_EQ(&resources.get<Image>("a.image"), &a);
    EXPECT_EQ(first.loads, std::vector<std::string>{"a.image"});
    EXPECT_TRUE(second.loads.empty());

    EXPECT_EQ(resources.get<Image>("b.image").size, 3);
    EXPECT_EQ(first.loads, (std::vector<std::string>{"a.image", "b.image"}));
    EXPECT_EQ(second.loads, std::vector<std::string>{"b.image"});

    // The creator comes before the sources, and its item is kept.
    EXPECT_EQ(resources.get<Cube>("gen.cub").size, 7);
    resources.get<Cube>("gen.cub");
    EXPECT_EQ(resources.cubes_made, 1);
    EXPECT_EQ(first.loads.size(), 2u);

    EXPECT_EQ(error_of<key_error>([&] { resources.get<Image>("c.image"); }), "\"c.image\"");
}

TEST_F(CollectionTest, ErrorsPassThroughAndNameTheFile)
{
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("broken.image"); }),
              "broken.image:2: Qor::DataFile::invalid_signature (size s)");
    EXPECT_EQ(resources.get_status("broken.image", *resources.get_type<Image>("")), 2);
    EXPECT_THROW(resources.get_var("broken.image", nullptr), key_error);
}

TEST_F(CollectionTest, FallbackIsAskedOnlyForItsTypesAndNames)
{
    Collection plain;
    plain.add_type<Image>().keyword("image");
    BuiltinSource own;
    own.add_object("own.image", "size 9;");
    plain.add_source(own);
    plain.set_fallback(&resources);

    Image &b = plain.get<Image>("b.image");
    EXPECT_EQ(&resources.get<Image>("b.image"), &b);
    EXPECT_EQ(plain.get_status("b.image", *plain.get_type<Image>("")), 1);
    EXPECT_THROW(plain.get_var("b.image", nullptr), key_error);
    EXPECT_EQ(plain.get<Image>("own.image").size, 9);

    // A type the fallback does not have: it is not searched.
    plain.add_type<Note>().keyword("note");
    resources.add<Note>("n", new Note);
    EXPECT_THROW(plain.get<Note>("n"), key_error);

    // A name the fallback holds with another type.
    resources.add<Cube>("shared.image", new Cube);
    EXPECT_EQ(resources.get_status("shared.image", *resources.get_type<Image>("")), 0);
    EXPECT_EQ(error_of<key_error>([&] { plain.get<Image>("shared.image"); }), "\"shared.image\"");
}

TEST_F(CollectionTest, FallbackCyclesAreRefused)
{
    Collection a, b, c;
    b.set_fallback(&c);
    c.set_fallback(&a);
    EXPECT_EQ(error_of<std::invalid_argument>([&] { a.set_fallback(&a); }),
              "Collection::set_fallback");
    EXPECT_EQ(error_of<std::invalid_argument>([&] { a.set_fallback(&b); }),
              "Collection::set_fallback");
    a.set_fallback(nullptr);
    c.set_fallback(nullptr);
    a.set_fallback(&b);
}

TEST_F(CollectionTest, BaseClassPicksTypeBySuffix)
{
    EXPECT_EQ(resources.get_type<Texture>("x.image"), resources.get_type<Image>(""));
    EXPECT_EQ(resources.get_type<Texture>("x.cub"), resources.get_type<Cube>(""));
    // Unmatched, empty or a bare suffix: the last type with the base.
    EXPECT_EQ(resources.get_type<Texture>("x.png"), resources.get_type<Cube>(""));
    EXPECT_EQ(resources.get_type<Texture>(".image"), resources.get_type<Cube>(""));
    EXPECT_EQ(resources.get_type<Texture>(""), resources.get_type<Cube>(""));
    EXPECT_EQ(resources.get_type<std::string>("x.image"), nullptr);

    Texture &b = resources.get<Texture>("b.image");
    EXPECT_EQ(dynamic_cast<Image *>(&b), &resources.get<Image>("b.image"));
    // Requested as a cube type by its name, but extracted through the image type.
    resources.add<Image>("flat.cub", new Image);
    EXPECT_EQ(dynamic_cast<Image *>(&resources.get<Texture>("flat.cub")),
              &resources.get<Image>("flat.cub"));
}

TEST_F(CollectionTest, KeywordGivesTheFirstSuffixOnlyWhenNoneIsSet)
{
    Collection coll;
    auto &keyword_first = coll.add_type<Image>().keyword("image").suffix(".img");
    auto &suffix_first = coll.add_type<Cube>().suffix(".cub").keyword("cube");
    EXPECT_EQ(keyword_first.get_suffixes(), (std::vector<std::string>{".image", ".img"}));
    EXPECT_EQ(suffix_first.get_suffixes(), (std::vector<std::string>{".cub"}));
    EXPECT_TRUE(suffix_first.match_name("a.cub"));
    EXPECT_FALSE(suffix_first.match_name("a.cube"));
    EXPECT_FALSE(suffix_first.match_name(".cub"));
    EXPECT_FALSE(suffix_first.match_name("a.CUB"));
}

// A set-up chain run again, as after one that failed part way, ends as if it had run once.
TEST_F(CollectionTest, RegisteringAClassAgainGivesItsType)
{
    Collection coll;
    auto set_up = [&] {
        return &coll.add_type<Image>().suffix(".img").keyword("image").base<Texture>();
    };
    CollectionItemTypeBase *type = set_up();
    EXPECT_EQ(set_up(), type);
    EXPECT_EQ(coll.get_item_types().size(), 1u);
    EXPECT_EQ(type->get_keyword(), "image");
    EXPECT_EQ(type->get_suffixes(), std::vector<std::string>{".img"});
    EXPECT_EQ(coll.get_type<Texture>("x.png"), type);
    EXPECT_EQ(coll.add_type<Cube>().keyword("cube").get_suffixes(),
              std::vector<std::string>{".cube"});
    EXPECT_EQ(coll.get_item_types().size(), 2u);
}

TEST_F(CollectionTest, TypeMismatchNamesBothTypes)
{
    resources.add<Material>("m", new Material);
    EXPECT_EQ(error_of<type_mismatch>([&] { resources.get<Image>("m"); }),
              "expected: Qor::RefPtr<Qor::DataFile::Test::Image>\n"
              "actual: Qor::RefPtr<Qor::DataFile::Test::Material>");
    EXPECT_EQ(error_of<type_mismatch>([&] { resources.get<Texture>("m"); }),
              "expected: Qor::RefPtr<Qor::DataFile::Test::Texture>\n"
              "actual: Qor::RefPtr<Qor::DataFile::Test::Material>");
    EXPECT_EQ(error_of<type_mismatch>([&] { resources.extract<Image>(Variant()); }),
              "expected: Qor::RefPtr<Qor::DataFile::Test::Image>\nactual: void");
}

TEST_F(CollectionTest, AddRefusesNullAndTakenNames)
{
    EXPECT_EQ(error_of<std::invalid_argument>([&] { resources.add<Image>("x", nullptr); }),
              "Collection::add(item)");
    auto *kept = new Image;
    resources.add("x", kept);
    Image second_item;
    EXPECT_EQ(error_of<key_error>([&] { resources.add("x", &second_item); }), "\"x\"");
    EXPECT_EQ(&resources.get<Image>("x"), kept);
}

TEST_F(CollectionTest, CreatorOfAnotherCollectionClass)
{
    Collection plain;
    auto &type = plain.add_type<Cube>().creator(&Resources::make_cube);
    EXPECT_TRUE(type.can_create());
    EXPECT_THROW(plain.get<Cube>("gen"), std::bad_cast);
    EXPECT_EQ(error_of<std::runtime_error>(
                  [&] { resources.get_type<Image>("")->create_item(resources, "x"); }),
              "no creator");
}

TEST_F(CollectionTest, CollectionFilesDefineManyItems)
{
    EXPECT_EQ(load_collection_file(resources, "image \"one\" { size 5; };\n"
                                              "cube \"two\";\n"
                                              "material \"three\" { texture \"one\"; color 7; };"),
              "");
    EXPECT_EQ(resources.get<Image>("one").size, 5);
    EXPECT_EQ(resources.get<Cube>("two").size, 0);
    Material &three = resources.get<Material>("three");
    EXPECT_EQ(three.texture, &resources.get<Image>("one"));
    EXPECT_EQ(three.color, 7);

    // A name defined twice: the items before it stay.
    EXPECT_EQ(load_collection_file(resources, "image \"four\";\nimage \"four\";\nimage \"five\";"),
              "items:2: Qor::key_error (\"four\")");
    EXPECT_NO_THROW(resources.get<Image>("four"));
    EXPECT_THROW(resources.get<Image>("five"), key_error);
    EXPECT_EQ(load_collection_file(resources, "image \"one\";"),
              "items:1: Qor::key_error (\"one\")");
    EXPECT_EQ(load_collection_file(resources, "texture \"t\";"),
              "items:1: Qor::DataFile::unknown_keyword (texture)");
}

// Defined as another type, a file's name would fail as a type mismatch where the file is asked
// for, naming neither file; of the same type, one of the two would be lost.
TEST_F(CollectionTest, CollectionFilesDoNotTakeTheNamesOfFiles)
{
    EXPECT_EQ(load_collection_file(resources, "cube \"c.cub\";\ncube \"a.image\";"),
              "items:2: Qor::key_error (\"a.image\")");
    EXPECT_EQ(load_collection_file(resources, "material \"b.image\" { color 1; };"),
              "items:1: Qor::key_error (\"b.image\")");
    EXPECT_EQ(load_collection_file(resources, "image \"broken.image\" { size 9; };"),
              "items:1: Qor::key_error (\"broken.image\")");
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
    EXPECT_EQ(resources.get<Image>("b.image").size, 3);
    EXPECT_EQ(resources.get<Cube>("c.cub").size, 0);
}

TEST_F(CollectionTest, ItemPointerArgumentsAreLookedUp)
{
    EXPECT_EQ(load_collection_file(resources, "material \"m\" { texture \"b.image\"; };"), "");
    EXPECT_EQ(resources.get<Material>("m").texture, &resources.get<Image>("b.image"));
    EXPECT_EQ(load_collection_file(resources, "material \"n\" {\n texture \"none\"; };"),
              "items:2: Qor::key_error (\"none\")");
    EXPECT_EQ(load_collection_file(resources, "material \"n\" { texture 5; };"),
              "items:1: Qor::DataFile::invalid_signature (texture i)");

    Material lonely;
    Material::Loader without(lonely);
    EXPECT_THROW(without.get_collection(), no_collection);
}

TEST_F(CollectionTest, LoadOpensThroughTheSources)
{
    Image image;
    load(resources, "b.image", Image::Loader(image));
    EXPECT_EQ(image.size, 3);
    EXPECT_EQ(read_all(resources.open_raw("a.image")), "size 1;");
    EXPECT_EQ(resources.open_raw("none"), nullptr);
    EXPECT_EQ(load(resources, "a.image", Image::Loader(image)), "a.image");
    // As an item that no source has: its sources go without saying.
    EXPECT_EQ(error_of<key_error>([&] { load(resources, "none", Image::Loader(image)); }),
              "\"none\"");
}

TEST_F(CollectionTest, ListingAndGathering)
{
    resources.add<Image>("z.image", new Image);
    resources.add<Cube>("c.image", new Cube);
    const CollectionItemTypeBase &image = *resources.get_type<Image>("");
    std::vector<const Variant *> vars;
    std::list<std::string> names;
    resources.gather_items(&vars, &names, image, true);
    EXPECT_EQ(names, (std::list<std::string>{"z.image", "a.image", "b.image", "broken.image"}));
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(resources.extract<Image>(*vars[0]), &resources.get<Image>("z.image"));

    // A failure takes back all that it stored.
    EXPECT_THROW(resources.load_all_items(image), data_error);
    EXPECT_EQ(resources.get_status("a.image", image), 2);
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
    EXPECT_EQ(resources.get<Image>("b.image").size, 3);
    names.clear();
    resources.gather_items(nullptr, &names, image, true);
    EXPECT_EQ(names, (std::list<std::string>{"a.image", "b.image", "z.image", "broken.image"}));

    // The creator makes what it can before the source is asked.
    const CollectionItemTypeBase &cube = *resources.get_type<Cube>("");
    resources.load_all_items(cube);
    EXPECT_EQ(resources.cubes_made, 1);
    EXPECT_EQ(std::count(first.loads.begin(), first.loads.end(), "gen.cub"), 0);
}

using Files = std::map<std::string, std::string>;

// Node files served by a source of one kind.
class NodeFiles {
public:
    virtual ~NodeFiles() = default;
    // Serves the files over those it served before.
    virtual void serve(const Files &files) = 0;
    virtual CollectionSource &source() = 0;
    // Where the node of that name is read, as errors name it.
    virtual std::string place_of(const std::string &name) { return source().get_file_place(name); }
};

class BuiltinNodeFiles : public NodeFiles {
public:
    void serve(const Files &files) override
    {
        for (const auto &[name, text] : files)
            builtin_.add_object(name, texts_.emplace_back(text).c_str());
    }
    CollectionSource &source() override { return builtin_; }

private:
    // Where the source reads them.
    std::list<std::string> texts_;
    BuiltinSource builtin_;
};

class DirectoryNodeFiles : public NodeFiles {
public:
    void serve(const Files &files) override
    {
        for (const auto &[name, text] : files)
            dir_.create(name, text);
        directory_.add_directory(dir_.path(""), true);
    }
    CollectionSource &source() override { return directory_; }

private:
    IO::TestDir dir_;
    DirectorySource directory_;
};

// Each serving a pack of its own.
class PackNodeFiles : public NodeFiles {
public:
    void serve(const Files &files) override
    {
        std::vector<PackedFile> packed;
        for (const auto &[name, text] : files)
            packed.push_back({name, text});
        serve_pack(packed);
    }
    CollectionSource &source() override { return pack_; }

protected:
    void serve_pack(const std::vector<PackedFile> &packed)
    {
        pack_.add_pack_file(dir_.create(std::to_string(++packs_) + ".qdp", make_pack(packed)));
    }

private:
    IO::TestDir dir_;
    PackSource pack_;
    int packs_ = 0;
};

// Each node the one item of a collection file of its own, which loads whole on its request.
class PackCollectionNodeFiles : public PackNodeFiles {
public:
    void serve(const Files &files) override
    {
        std::vector<PackedFile> packed;
        for (const auto &[name, text] : files)
            packed.push_back({name + ".coll", "node \"" + name + "\" { " + text + " };",
                              "object \"" + name + "\" \"node\";"});
        serve_pack(packed);
    }
    std::string place_of(const std::string &name) override
    {
        return source().get_file_place(name + ".coll");
    }
};

const std::vector<std::pair<const char *, std::function<std::unique_ptr<NodeFiles>()>>>
    node_sources = {
        {"built-in",
         [] {
             return std::make_unique<BuiltinNodeFiles>();
         }},
        {"directory",
         [] {
             return std::make_unique<DirectoryNodeFiles>();
         }},
        {"pack",
         [] {
             return std::make_unique<PackNodeFiles>();
         }},
        {"pack's collection files",
         [] {
             return std::make_unique<PackCollectionNodeFiles>();
         }},
};

// Whether the collection stores none of the names.
bool stores_none(const Collection &coll, const std::vector<std::string> &names)
{
    const CollectionItemTypeBase &type = *coll.get_item_types().front();
    return std::none_of(names.begin(), names.end(),
                        [&](const std::string &name) { return coll.get_status(name, type) == 1; });
}

// An item asked for while it loads would load again within itself until the stack runs out: the
// request is refused where the circle closes, naming it. Nothing of the failed request stays,
// the marks of the items loading included: asked again, it fails the same way, and it loads
// once its data is mended.
TEST(ItemCircles, AreRefusedFromEverySource)
{
    struct Circle {
        const char *what;
        Files files;
        std::string asked;
        // The file whose statement closes the circle, and the circle.
        std::string closing;
        std::string circle;
    };
    const Circle circles[] = {
        {"an item naming itself",
         {{"a.node", "next \"a.node\";"}},
         "a.node",
         "a.node",
         "\"a.node\" -> \"a.node\""},
        {"two naming each other",
         {{"a.node", "next \"b.node\";"}, {"b.node", "next \"a.node\";"}},
         "a.node",
         "b.node",
         "\"a.node\" -> \"b.node\" -> \"a.node\""},
        {"a circle met on the way",
         {{"c.node", "next \"a.node\";"},
          {"a.node", "next \"b.node\";"},
          {"b.node", "next \"a.node\";"}},
         "c.node",
         "b.node",
         "\"a.node\" -> \"b.node\" -> \"a.node\""},
    };
    for (const auto &[kind, make_files] : node_sources) {
        for (const Circle &c : circles) {
            SCOPED_TRACE(std::string(kind) + ": " + c.what);
            const std::unique_ptr<NodeFiles> files = make_files();
            files->serve(c.files);
            Nodes nodes;
            nodes.add_source(files->source());
            std::vector<std::string> names;
            for (const auto &file : c.files)
                names.push_back(file.first);
            const std::string error =
                files->place_of(c.closing) + ":1: Qor::DataFile::load_cycle (" + c.circle + ")";
            for (int n = 0; n < 2; ++n) {
                EXPECT_EQ(error_of<data_error>([&] { nodes.get<Node>(c.asked); }), error);
                EXPECT_TRUE(stores_none(nodes, names));
            }
            files->serve({{c.closing, ""}});
            EXPECT_EQ(length_of(nodes.get<Node>(c.asked)), c.files.size());
        }
    }
}

TEST(ItemCircles, AreRefusedFromACreator)
{
    BuiltinNodeFiles files;
    Nodes nodes;
    nodes.add_source(files.source());
    nodes.make = [](Nodes &coll, const std::string &name) -> Node * {
        if (!name.starts_with("made"))
            return nullptr;
        return new Node{&coll.get<Node>(name == "made" ? "made" : "a.node")};
    };
    // Itself, and itself through an item of a source.
    files.serve({{"a.node", "next \"made.b\";"}});
    const std::vector<std::pair<std::string, std::string>> circles = {
        {"made", "Qor::DataFile::load_cycle: \"made\" -> \"made\""},
        {"made.b", "Qor::DataFile::data_error: a.node:1: Qor::DataFile::load_cycle (\"made.b\" -> "
                   "\"a.node\" -> \"made.b\")"},
    };
    const auto error = [&](const std::string &name) {
        try {
            nodes.get<Node>(name);
        } catch (const std::exception &e) {
            return Debug::demangle(typeid(e)) + ": " + e.what();
        }
        return std::string("loaded");
    };
    for (const auto &[name, circle] : circles) {
        SCOPED_TRACE(name);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(error(name), circle);
            EXPECT_TRUE(stores_none(nodes, {"made", "made.b", "a.node"}));
        }
    }
    files.serve({{"a.node", ""}});
    EXPECT_EQ(nodes.get<Node>("made.b").next, &nodes.get<Node>("a.node"));
}

// A circle through the creators of two collections is one circle, named with the items of
// both, and neither keeps anything of it.
TEST(ItemCircles, AreNamedThroughOtherCollections)
{
    Nodes a, b;
    a.make = [&](Nodes &, const std::string &name) {
        return new Node{&b.get<Node>("b" + name)};
    };
    b.make = [&](Nodes &, const std::string &) {
        return new Node{&a.get<Node>("a0")};
    };
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(error_of<load_cycle>([&] { a.get<Node>("a0"); }), "\"a0\" -> \"ba0\" -> \"a0\"");
        EXPECT_TRUE(stores_none(a, {"a0"}));
        EXPECT_TRUE(stores_none(b, {"ba0"}));
    }
}

// Items of a pack's collection file load as the file reaches their statements: one named
// before its own is not there yet, which the error says, naming the file, whichever item was
// asked for, also where a request for another item closes the loop through it; no circle is in
// such data. A circle closed within the file stays a circle. Items that name only those before
// them load, whichever is asked for, also through other files: the items after the one asked
// for load once the requests under way have ended, whose items they may name, and are all
// there when the first request returns.
TEST(ItemCircles, APacksCollectionFilesNameOnlyCirclesInTheirData)
{
    struct Case {
        const char *what;
        std::vector<PackedFile> files;
        // The item asked for, and its error, or empty where it loads.
        std::vector<std::pair<std::string, std::string>> requests;
    };
    const std::string declared = "object \"p\" \"node\"; object \"q\" \"node\";";
    const std::string named_early = "Qor::DataFile::forward_reference (item \"q\" is named before "
                                    "x.qdp/x.coll, which declares it, has loaded it)";
    const std::string s_node = "next \"q\";";
    const Case cases[] = {
        {"named by the item before it",
         {{"x.coll", "node \"p\" { next \"q\"; };\nnode \"q\" { };", declared}},
         {{"q", "x.qdp/x.coll:1: " + named_early}, {"p", "x.qdp/x.coll:1: " + named_early}}},
        {"named through another file",
         {{"x.coll", "node \"p\" { next \"s.node\"; };\nnode \"q\" { };", declared},
          {"s.node", s_node}},
         {{"q", "x.qdp/s.node:1: " + named_early},
          {"p", "x.qdp/s.node:1: " + named_early},
          {"s.node", "x.qdp/x.coll:1: " + named_early}}},
        {"named through another collection file",
         {{"x.coll", "node \"p\" { next \"r\"; };\nnode \"q\" { };", declared},
          {"y.coll", "node \"r\" { next \"q\"; };", "object \"r\" \"node\";"}},
         {{"q", "x.qdp/y.coll:1: " + named_early},
          {"p", "x.qdp/y.coll:1: " + named_early},
          {"r", "x.qdp/x.coll:1: " + named_early}}},
        {"naming itself",
         {{"x.coll", "node \"p\" { };\nnode \"q\" { next \"q\"; };", declared}},
         {{"q", "x.qdp/x.coll:2: Qor::DataFile::load_cycle (\"q\" -> \"q\")"},
          {"p", "x.qdp/x.coll:2: Qor::DataFile::load_cycle (\"q\" -> \"q\")"}}},
        {"naming itself through another file",
         {{"x.coll", "node \"p\" { };\nnode \"q\" { next \"s.node\"; };", declared},
          {"s.node", s_node}},
         {{"q", "x.qdp/s.node:1: Qor::DataFile::load_cycle (\"q\" -> \"s.node\" -> \"q\")"},
          {"p", "x.qdp/s.node:1: Qor::DataFile::load_cycle (\"q\" -> \"s.node\" -> \"q\")"},
          {"s.node",
           "x.qdp/x.coll:2: Qor::DataFile::load_cycle (\"s.node\" -> \"q\" -> \"s.node\")"}}},
        {"naming one before it through another file",
         {{"x.coll", "node \"p\" { };\nnode \"q\" { next \"s.node\"; };", declared},
          {"s.node", "next \"p\";"}},
         {{"q", ""}, {"p", ""}, {"s.node", ""}}},
        {"naming through another collection file one that names it back",
         {{"x.coll", "node \"p\" { };\nnode \"q\" { next \"t\"; };", declared},
          {"y.coll", "node \"t\" { };\nnode \"u\" { next \"q\"; };",
           "object \"t\" \"node\"; object \"u\" \"node\";"},
          {"s.node", "next \"p\";"}},
         {{"s.node", ""}, {"p", ""}, {"q", ""}, {"t", ""}, {"u", ""}}},
    };
    for (const Case &c : cases) {
        const std::string pack = make_pack(c.files);
        IO::Memory io(pack.data(), pack.size());
        PackSource source;
        source.add_pack_io(io, "x.qdp");
        for (const auto &request : c.requests) {
            // Not a structured binding, which a lambda takes only from clang 16 on.
            const std::string &asked = request.first;
            const std::string &error = request.second;
            SCOPED_TRACE(std::string(c.what) + ", asked for " + asked);
            Nodes nodes;
            nodes.add_source(source);
            if (error.empty()) {
                EXPECT_EQ(error_of([&] { nodes.get<Node>(asked); }), "");
                // No item of a collection file left in the pack.
                for (const char *item : {"p", "q", "t", "u"})
                    EXPECT_NE(nodes.get_status(item, *nodes.get_type<Node>("")), 2) << item;
                continue;
            }
            for (int n = 0; n < 2; ++n) {
                EXPECT_EQ(error_of<data_error>([&] { nodes.get<Node>(asked); }), error);
                EXPECT_TRUE(stores_none(nodes, {"p", "q", "r", "s.node"}));
            }
        }
    }
}

// A pack of x.coll (p, q naming s.node, r), in the text or the binary form, and s.node naming
// p: asked for s.node, x.coll loads up to p, and its rest waits for the requests under way to
// end. Its source serves nodes.
struct WaitingRestPack {
    explicit WaitingRestPack(bool binary = false)
        : pack(bytes(binary))
        , io(pack.data(), pack.size())
    {
        source.add_pack_io(io, "x.qdp");
        nodes.add_source(source);
    }

    static std::string bytes(bool binary)
    {
        TestWriter w;
        w.define(1, "node", "s").define(2, "next", "s");
        w.integer(1).string("p").integer(0);
        w.integer(1).string("q").integer(1).integer(2).string("s.node").integer(0);
        w.integer(1).string("r").integer(0);
        const std::string x_coll = binary ? w.bytes
                                          : "node \"p\" { };\nnode \"q\" { next \"s.node\"; };\n"
                                            "node \"r\" { };";
        return make_pack({{"x.coll", x_coll,
                           "object \"p\" \"node\"; object \"q\" \"node\"; object \"r\" \"node\";"},
                          {"s.node", "next \"p\";"}});
    }

    const std::string pack;
    IO::Memory io;
    PackSource source;
    Nodes nodes;
};

// A later item asked for while the file's rest waits goes on with the same file to its
// statement: neither loaded again from the start, whose items are held, nor named before the
// file has loaded it.
TEST(PackCollectionFiles, ALaterItemAskedWhileTheRestWaitsGoesOnWithTheFile)
{
    WaitingRestPack x;
    Nodes &nodes = x.nodes;
    nodes.make = [](Nodes &coll, const std::string &name) -> Node * {
        if (name != "made")
            return nullptr;
        coll.get<Node>("s.node");
        return new Node{&coll.get<Node>("r")};
    };
    EXPECT_EQ(error_of([&] { nodes.get<Node>("made"); }), "");
    EXPECT_EQ(nodes.get<Node>("made").next, &nodes.get<Node>("r"));
    EXPECT_EQ(length_of(nodes.get<Node>("q")), 3u);
}

// A request that fails within another, which goes on, takes back the statements of collection
// files that it loaded: a file that an earlier request started reads them again, in either
// form, so that the file loads whole; one that only it started loads none.
TEST(PackCollectionFiles, ARequestThatFailsWithinAnotherTakesBackTheStatementsItLoaded)
{
    const auto make = [](Nodes &coll, const std::string &name) -> Node * {
        if (name == "bad") {
            coll.get<Node>("q");
            throw std::runtime_error("no room");
        }
        if (!name.ends_with("made"))
            return nullptr;
        if (name == "started.made")
            coll.get<Node>("s.node");
        EXPECT_EQ(error_of([&] { coll.get<Node>("bad"); }), "no room");
        return new Node;
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        WaitingRestPack x(binary);
        Nodes &nodes = x.nodes;
        nodes.make = make;
        nodes.get<Node>("started.made");
        EXPECT_TRUE(stores_none(nodes, {"bad"}));
        for (const char *item : {"p", "q", "r", "s.node"})
            EXPECT_EQ(nodes.get_status(item, *nodes.get_type<Node>("")), 1) << item;
        EXPECT_EQ(length_of(nodes.get<Node>("q")), 3u);
    }
    {
        SCOPED_TRACE("started by the failed request");
        WaitingRestPack x;
        Nodes &nodes = x.nodes;
        nodes.make = make;
        nodes.get<Node>("made");
        EXPECT_TRUE(stores_none(nodes, {"bad", "p", "q", "r", "s.node"}));
        EXPECT_EQ(length_of(nodes.get<Node>("q")), 3u);
    }
}

// A collection made and ended within a request, its file's rest waiting, leaves no rest to
// load: it has none to load into.
TEST(PackCollectionFiles, ACollectionEndedWithinARequestLeavesNoRest)
{
    WaitingRestPack x;
    Nodes nodes;
    nodes.make = [&](Nodes &, const std::string &name) -> Node * {
        if (name != "made")
            return nullptr;
        Nodes passing;
        passing.add_source(x.source);
        passing.get<Node>("s.node");
        return new Node;
    };
    EXPECT_EQ(error_of([&] { nodes.get<Node>("made"); }), "");
    EXPECT_TRUE(stores_none(nodes, {"p", "q", "r", "s.node"}));
}

// Each item of a chain loads within the load of the one before it, a level deeper each: a chain
// longer than the limit is refused where it meets the limit, naming the item beyond it, before
// the stack runs out. A refusal leaves no level behind: a chain of exactly the limit loads next.
TEST(ItemChains, AreRefusedPastTheLimitFromEverySource)
{
    const std::size_t limit = Collection::max_load_depth;
    const auto name = [](std::size_t n) {
        return "n" + std::to_string(n) + ".node";
    };
    Files chain;
    std::vector<std::string> names;
    for (std::size_t n = 0; n <= limit; ++n) {
        chain[name(n)] = n < limit ? "next \"" + name(n + 1) + "\";" : "";
        names.push_back(name(n));
    }
    const std::string beyond = "Qor::DataFile::load_too_deep (\"" + name(limit) + "\" beyond " +
                               std::to_string(limit) + " nested loads)";
    for (const auto &[kind, make_files] : node_sources) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<NodeFiles> files = make_files();
        files->serve(chain);
        Nodes nodes;
        nodes.add_source(files->source());
        const std::string error = files->place_of(name(limit - 1)) + ":1: " + beyond;
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(error_of<data_error>([&] { nodes.get<Node>(name(0)); }), error);
            EXPECT_TRUE(stores_none(nodes, names));
        }
        EXPECT_EQ(length_of(nodes.get<Node>(name(1))), limit);
        EXPECT_EQ(length_of(nodes.get<Node>(name(0))), limit + 1);
    }
}

// The levels are those of the thread, whichever collection loads: creators of two collections
// that ask each other in turn meet the limit of one.
TEST(ItemChains, AreRefusedPastTheLimitFromCreators)
{
    const std::size_t limit = Collection::max_load_depth;
    const auto name = [](std::size_t n) {
        return "made" + std::to_string(n);
    };
    for (std::size_t count : {1, 2}) {
        SCOPED_TRACE(std::to_string(count) + " collections");
        std::size_t last = limit;
        std::vector<Nodes> nodes(count);
        for (std::size_t c = 0; c < count; ++c)
            nodes[c].make = [&, next = &nodes[(c + 1) % count]](Nodes &,
                                                                const std::string &made) -> Node * {
                const std::size_t n = std::stoul(made.substr(4));
                return new Node{n < last ? &next->get<Node>(name(n + 1)) : nullptr};
            };
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(error_of<load_too_deep>([&] { nodes[0].get<Node>(name(0)); }),
                      "\"" + name(limit) + "\" beyond " + std::to_string(limit) + " nested loads");
        for (const Nodes &coll : nodes)
            EXPECT_TRUE(stores_none(coll, {name(0), name(1), name(limit - 1)}));
        last = limit - 1;
        EXPECT_EQ(length_of(nodes[0].get<Node>(name(0))), limit);
    }
}

// A chain that goes on in the fallback, and in the fallback's fallback, meets the limit of one
// collection, where each collection alone holds less than the limit.
TEST(ItemChains, AreRefusedPastTheLimitThroughFallbacks)
{
    const std::size_t limit = Collection::max_load_depth;
    const auto name = [](std::size_t n) {
        return "n" + std::to_string(n) + ".node";
    };
    const std::size_t count = 3;
    std::vector<BuiltinNodeFiles> files(count);
    std::vector<Nodes> nodes(count);
    std::vector<std::string> names;
    for (std::size_t n = 0; n <= limit; ++n) {
        files[n * count / (limit + 1)].serve(
            {{name(n), n < limit ? "next \"" + name(n + 1) + "\";" : ""}});
        names.push_back(name(n));
    }
    for (std::size_t c = 0; c < count; ++c) {
        nodes[c].add_source(files[c].source());
        if (c + 1 < count)
            nodes[c].set_fallback(&nodes[c + 1]);
    }
    const std::string error = name(limit - 1) + ":1: Qor::DataFile::load_too_deep (\"" +
                              name(limit) + "\" beyond " + std::to_string(limit) + " nested loads)";
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(error_of<data_error>([&] { nodes[0].get<Node>(name(0)); }), error);
        for (const Nodes &coll : nodes)
            EXPECT_TRUE(stores_none(coll, names));
    }
    EXPECT_EQ(length_of(nodes[0].get<Node>(name(1))), limit);
}

// A request that fails takes back the items that its load stored on the way, as those of a
// pack's collection file that fails go with it: asked again, it fails as the first time, and
// the items it stored load afresh.
TEST(ItemCircles, AFailedRequestTakesBackWhatItStored)
{
    CountingSource files;
    files.add_object("a.node", "");
    files.add_object("bad.node", "next \"a.node\";\nnext 5;");
    Nodes nodes;
    nodes.add_source(files);
    nodes.make = [](Nodes &coll, const std::string &name) -> Node * {
        if (name != "made")
            return nullptr;
        coll.get<Node>("a.node");
        throw std::runtime_error("no room");
    };
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"bad.node", "bad.node:2: Qor::DataFile::invalid_signature (next i)"},
        {"made", "no room"},
    };
    for (const auto &request : requests) {
        const std::string &name = request.first;
        const std::string &error = request.second;
        SCOPED_TRACE(name);
        for (int n = 0; n < 2; ++n) {
            files.loads.clear();
            EXPECT_EQ(error_of([&] { nodes.get<Node>(name); }), error);
            EXPECT_TRUE(stores_none(nodes, {name, "a.node"}));
            EXPECT_EQ(std::count(files.loads.begin(), files.loads.end(), "a.node"), 1);
        }
    }
}

// What other collections stored during a request that fails goes with it: kept, an item of
// theirs would point at one taken back. A collection that the request made and ended on its way
// has nothing left to take back.
TEST(ItemCircles, AFailedRequestTakesBackWhatOtherCollectionsStored)
{
    Nodes a, b;
    a.make = [&](Nodes &, const std::string &name) -> Node * {
        if (name == "a0")
            b.get<Node>("b1");
        if (name == "gone") {
            Nodes passing;
            passing.make = [](Nodes &, const std::string &) {
                return new Node;
            };
            passing.get<Node>("p");
        }
        if (name == "a2")
            return new Node;
        throw std::runtime_error("no room");
    };
    b.make = [&](Nodes &, const std::string &name) -> Node * {
        return new Node{&a.get<Node>(name == "b1" ? "a2" : name)};
    };
    for (const char *name : {"a0", "gone"}) {
        SCOPED_TRACE(name);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(error_of([&] { a.get<Node>(name); }), "no room");
            EXPECT_TRUE(stores_none(a, {"a0", "a2", "gone"}));
            EXPECT_TRUE(stores_none(b, {"b1"}));
        }
    }
    EXPECT_EQ(b.get<Node>("b1").next, &a.get<Node>("a2"));
}

} // namespace
} // namespace Qor::DataFile
