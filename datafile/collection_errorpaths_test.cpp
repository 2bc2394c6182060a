#include "datafile/builtinsource.h"
#include "datafile/collection.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "datafile/parser.h"
#include "datafile/statement.h"
#include "datafile/testitems.h"
#include "datafile/testpack.h"
#include "datafile/testwriter.h"
#include "io/memory.h"
#include "io/testdir.h"
#include "strings/testing/allocationhooks.h"

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;
using Testing::AllocationHooks;

const std::string scene_file = "image \"floor\" { size 5; };\n"
                               "cube \"wall\" { size 6; };\n"
                               "material \"paint\" { texture \"floor\"; color 7; };";
const std::string scene_objects =
    "object \"floor\" \"image\"; object \"wall\" \"cube\"; object \"paint\" \"material\";";

// The binary form of "size 4;".
std::string binary_size()
{
    TestWriter w;
    w.define(1, "size", "i");
    w.integer(1).integer(4).integer(0);
    return w.bytes;
}

// A single item file and two collection files.
std::string scene_pack()
{
    return make_pack({
        {"p.image", "size 3;"},
        {"scene.coll", scene_file, scene_objects},
        {"lamp.coll", "cube \"lamp\" { size 8; };", "object \"lamp\" \"cube\";"},
    });
}

// Files that every world reads and nothing changes.
struct Files {
    Files()
        : pack(scene_pack())
        , pack_path(dir.create("p.pack", pack))
    {
        dir.create("d.image", "size 4;");
        dir.create("e.image", "size 5;");
    }

    IO::TestDir dir;
    const std::string pack;
    const std::string pack_path;
    const std::string text = "texture \"a.image\";\ncolor 5;";
    const std::string binary = binary_size();
};

// A collection served by a source of each kind, a collection that falls back on it (with a
// material of its own that names an image of the fallback), loaders of items outside a
// collection, and unused sources and a bare collection to set up.
struct World {
    explicit World(const Files &files)
        : pack_io(files.pack.data(), files.pack.size())
        , unread_io(files.pack.data(), files.pack.size())
        , material_loader(material, resources)
    {
        builtin.add_object("a.image", "size 1;");
        builtin.add_object("b.image", "size 2;");
        builtin.add_object("m.mat", "texture \"a.image\";\ncolor 2;");
        directory.add_directory(files.dir.path(""), true);
        pack.add_pack_io(pack_io, "mem");
        resources.add_source(builtin);
        resources.add_source(directory);
        resources.add_source(pack);
        plain_builtin.add_object("pm.mat", "texture \"b.image\";\ncolor 3;");
        plain.add_type<Image>().keyword("image").base<Texture>();
        plain.add_type<Material>().keyword("material");
        plain.add_source(plain_builtin);
        plain.set_fallback(&resources);
        IO::Memory memory(files.text.data(), files.text.size());
        Parser parser(memory, "m");
        statement.sub = {parser.parse(), parser.parse()};
    }

    IO::Memory pack_io;
    IO::Memory unread_io;
    BuiltinSource builtin;
    DirectorySource directory;
    PackSource pack;
    DirectorySource unused_directory;
    PackSource unread_pack;
    BuiltinSource plain_builtin;
    Resources resources;
    Collection plain;
    Collection bare;
    Image image;
    Image::Loader image_loader{image};
    Material material;
    Material::Loader material_loader;
    Statement statement;
};

// The items a collection holds, with their type's keyword: by type in the order registered,
// then by name.
std::string stored(const Collection &coll)
{
    std::string text;
    for (const CollectionItemTypeBase *type : coll.get_item_types()) {
        std::list<std::string> names;
        coll.gather_items(nullptr, &names, *type, false);
        for (const std::string &name : names)
            text += " " + type->get_keyword() + ":" + name;
    }
    return text;
}

// A material, by what it holds, then the items of its collection.
std::string described(const Material &m, Resources &coll)
{
    const std::string texture = m.texture == &coll.get<Image>("a.image") ? "a.image" : "other";
    return "texture " + texture + ", color " + std::to_string(m.color) + stored(coll);
}

void load_into(Loader &loader, const std::string &data)
{
    IO::Memory memory(data.data(), data.size());
    Parser parser(memory, "loaded");
    loader.load(parser);
}

template <typename Names>
std::string names_of(const Names &names)
{
    std::string text;
    for (const std::string &name : names)
        text += " " + name;
    return text;
}

struct Case {
    const char *name;
    std::function<void(World &, const Files &)> call;
    // What the call gave and left, read after it.
    std::function<std::string(World &)> result;
    // For a call that changes nothing when it fails: what it would change.
    std::function<std::string(World &)> unchanged = nullptr;
};

std::string image_size(Collection &coll, const std::string &name)
{
    return std::to_string(coll.get<Image>(name).size) + stored(coll);
}

std::string types_of(const Collection &coll)
{
    std::string text;
    for (const CollectionItemTypeBase *type : coll.get_item_types())
        text += type->get_keyword() + names_of(type->get_suffixes()) +
                (type->find_extractor<Texture>() ? " texture;" : ";");
    return text;
}

std::string directory_served(World &w)
{
    return names_of(w.unused_directory.get_names(*w.resources.get_type<Image>(""))) + " in " +
           w.unused_directory.get_place();
}

// With the place of the stream that one of them was read from.
std::string pack_served(World &w)
{
    return names_of(w.unread_pack.get_names(*w.resources.get_type<Cube>(""))) + " in " +
           w.unread_pack.get_place() + " " + std::to_string(w.unread_pack.list_files().size()) +
           " files, from " + std::to_string(w.unread_io.tell());
}

const Case cases[] = {
    {
        "an item of a built-in source",
        [](World &w, const Files &) { w.resources.get<Image>("a.image"); },
        [](World &w) { return image_size(w.resources, "a.image"); },
    },
    {
        "an item naming another",
        [](World &w, const Files &) { w.resources.get<Material>("m.mat"); },
        [](World &w) { return described(w.resources.get<Material>("m.mat"), w.resources); },
        [](World &w) { return stored(w.resources); },
    },
    {
        "an item of the creator",
        [](World &w, const Files &) { w.resources.get<Cube>("gen.cub"); },
        [](World &w) {
            return std::to_string(w.resources.get<Cube>("gen.cub").size) + stored(w.resources);
        },
    },
    {
        "an item through the fallback",
        [](World &w, const Files &) { w.plain.get<Image>("b.image"); },
        [](World &w) { return image_size(w.plain, "b.image") + " /" + stored(w.resources); },
        [](World &w) { return stored(w.plain) + " /" + stored(w.resources); },
    },
    {
        "an item naming one that the fallback loads",
        [](World &w, const Files &) { w.plain.get<Material>("pm.mat"); },
        [](World &w) {
            const Texture *texture = w.plain.get<Material>("pm.mat").texture;
            const bool b = texture == &w.resources.get<Image>("b.image");
            return std::string(b ? "b.image" : "other") + stored(w.plain) + " /" +
                   stored(w.resources);
        },
        [](World &w) { return stored(w.plain) + " /" + stored(w.resources); },
    },
    {
        "an item of a directory",
        [](World &w, const Files &) { w.resources.get<Image>("d.image"); },
        [](World &w) { return image_size(w.resources, "d.image"); },
    },
    {
        "an item of a pack",
        [](World &w, const Files &) { w.resources.get<Image>("p.image"); },
        [](World &w) { return image_size(w.resources, "p.image"); },
    },
    {
        "an item of a pack's collection file",
        [](World &w, const Files &) { w.resources.get<Cube>("wall"); },
        [](World &w) {
            const int size = w.resources.get<Cube>("wall").size;
            const Texture *texture = w.resources.get<Material>("paint").texture;
            const bool floor = texture == &w.resources.get<Image>("floor");
            return std::to_string(size) + (floor ? " floor" : " other") + stored(w.resources);
        },
        [](World &w) { return stored(w.resources); },
    },
    {
        "a pack's collection files at once",
        [](World &w, const Files &) { w.pack.load_collection_files(w.resources); },
        [](World &w) { return stored(w.resources); },
        [](World &w) { return stored(w.resources); },
    },
    {
        "an item stored",
        [](World &w, const Files &) {
            auto item = std::make_unique<Image>();
            item->size = 9;
            w.resources.add("x", item.get());
            item.release();
        },
        [](World &w) { return image_size(w.resources, "x"); },
        [](World &w) { return stored(w.resources); },
    },
    {
        "a type registered",
        [](World &w, const Files &) {
            w.bare.add_type<Image>().suffix(".img").keyword("image").base<Texture>();
        },
        [](World &w) { return types_of(w.bare); },
    },
    {
        "a directory added",
        [](World &w, const Files &files) {
            w.unused_directory.add_directory(files.dir.path(""), false);
        },
        directory_served,
        directory_served,
    },
    {
        "a pack added on a stream",
        [](World &w, const Files &) {
            w.unread_pack.add_pack_io(w.unread_io, "mem", "image|coll");
        },
        pack_served,
        pack_served,
    },
    {
        "a pack added by its path",
        [](World &w, const Files &files) { w.unread_pack.add_pack_file(files.pack_path); },
        pack_served,
        pack_served,
    },
    {
        "an object loader used again on text",
        [](World &w, const Files &) { load_into(w.image_loader, "size 3;"); },
        [](World &w) { return std::to_string(w.image.size); },
    },
    {
        "an object loader used again on the binary form",
        [](World &w, const Files &files) { load_into(w.image_loader, files.binary); },
        [](World &w) { return std::to_string(w.image.size); },
    },
    {
        "a loader of items of its collection",
        [](World &w, const Files &files) { load_into(w.material_loader, files.text); },
        [](World &w) { return described(w.material, w.resources); },
    },
    {
        "a loader of a statement's block",
        [](World &w, const Files &) { w.material_loader.load(w.statement); },
        [](World &w) { return described(w.material, w.resources); },
    },
};

// Each allocation of a call made to fail in turn: the objects called stay whole, and the same
// call then gives what it gives on fresh ones, with nothing leaked or freed twice.
TEST(CollectionErrorPaths, TheNextCallGivesWhatAFreshObjectGives)
{
    const Files files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string before;
        const std::string fresh = [&] {
            World world(files);
            if (c.unchanged)
                before = c.unchanged(world);
            c.call(world, files);
            return c.result(world);
        }();
        const std::size_t failures = AllocationHooks::fail_each_in_turn(
            [&] { return std::make_unique<World>(files); },
            [&](std::unique_ptr<World> &world) { c.call(*world, files); },
            [&](std::unique_ptr<World> &world, std::size_t allocations) {
                if (c.unchanged) {
                    EXPECT_EQ(c.unchanged(*world), before) << "failed after " << allocations;
                }
                c.call(*world, files);
                EXPECT_EQ(c.result(*world), fresh) << "after " << allocations;
            });
        EXPECT_GT(failures, 0u);
    }
}

// Loaded by a caller, a collection file that fails keeps the items before the failure, as it
// does on an error of its data: each of them whole, none of the others there.
TEST(CollectionErrorPaths, ACollectionFileLoadedByACallerKeepsWholeItems)
{
    const std::vector<std::string> items = {" image:floor", " cube:wall", " material:paint"};
    AllocationHooks::fail_each_in_turn(
        [] { return std::make_unique<Resources>(); },
        [](std::unique_ptr<Resources> &coll) {
            IO::Memory memory(scene_file.data(), scene_file.size());
            Parser parser(memory, "scene");
            Collection::Loader(*coll).load(parser);
        },
        [&](std::unique_ptr<Resources> &coll, std::size_t allocations) {
            // In the order of the file, which is that of their types.
            std::vector<std::string> prefixes = {""};
            for (const std::string &item : items)
                prefixes.push_back(prefixes.back() + item);
            const std::string kept = stored(*coll);
            EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), kept), prefixes.end())
                << kept << " after " << allocations;
            if (coll->get_status("wall", *coll->get_type<Cube>("")) == 1) {
                EXPECT_EQ(coll->get<Image>("floor").size, 5);
                EXPECT_EQ(coll->get<Cube>("wall").size, 6);
            }
        });
}

// Loading them all at once marks the files as being loaded; a failure leaves none marked, which
// would keep its items from loading on demand.
TEST(CollectionErrorPaths, CollectionFilesLoadOnDemandAfterAFailedLoadOfAll)
{
    const Files files;
    AllocationHooks::fail_each_in_turn(
        [&] { return std::make_unique<World>(files); },
        [](std::unique_ptr<World> &world) { world->pack.load_collection_files(world->resources); },
        [](std::unique_ptr<World> &world, std::size_t allocations) {
            EXPECT_EQ(world->resources.get<Cube>("lamp").size, 8) << allocations;
            EXPECT_EQ(world->resources.get<Cube>("wall").size, 6) << allocations;
        });
}

// A pack's collection file whose rest waits for the requests under way, which ask for a later
// item and take back, in a request that fails within them, a statement that the file loaded,
// which the file then reads again: each allocation made to fail in turn leaves nothing stored,
// and the request then loads what it loads in a fresh collection.
TEST(CollectionErrorPaths, ACollectionFilesRestLeavesNothingOfAFailedRequest)
{
    const std::string pack =
        make_pack({{"x.coll", "node \"p\" { };\nnode \"q\" { next \"s.node\"; };\nnode \"r\" { };",
                    "object \"p\" \"node\"; object \"q\" \"node\"; object \"r\" \"node\";"},
                   {"s.node", "next \"p\";"}});
    struct Requests {
        explicit Requests(const std::string &pack)
            : io(pack.data(), pack.size())
        {
            source.add_pack_io(io, "x.qdp");
            nodes.add_source(source);
            nodes.make = [](Nodes &coll, const std::string &name) -> Node * {
                if (name == "bad") {
                    coll.get<Node>("q");
                    throw std::runtime_error("no room");
                }
                if (name != "made")
                    return nullptr;
                coll.get<Node>("s.node");
                try {
                    coll.get<Node>("bad");
                } catch (const std::runtime_error &) {
                }
                return new Node{&coll.get<Node>("r")};
            };
        }

        IO::Memory io;
        PackSource source;
        Nodes nodes;
    };
    const auto call = [](std::unique_ptr<Requests> &requests) {
        requests->nodes.get<Node>("made");
    };
    const std::string fresh = [&] {
        auto requests = std::make_unique<Requests>(pack);
        call(requests);
        return stored(requests->nodes);
    }();
    EXPECT_EQ(fresh, " node:made node:p node:q node:r node:s.node");
    const std::size_t failures = AllocationHooks::fail_each_in_turn(
        [&] { return std::make_unique<Requests>(pack); }, call,
        [&](std::unique_ptr<Requests> &requests, std::size_t allocations) {
            EXPECT_EQ(stored(requests->nodes), "") << "failed after " << allocations;
            call(requests);
            EXPECT_EQ(stored(requests->nodes), fresh) << "after " << allocations;
        });
    EXPECT_GT(failures, 0u);
}

} // namespace
} // namespace Qor::DataFile
