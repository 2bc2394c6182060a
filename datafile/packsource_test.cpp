#include "core/key_error.h"
#include "datafile/data_error.h"
#include "datafile/load.h"
#include "datafile/packsource.h"
#include "datafile/testitems.h"
#include "datafile/testpack.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/seekable.h"
#include "io/testdir.h"
#include "strings/bad_regex.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;

class PackSourceTest : public ::testing::Test {
protected:
    const CollectionItemTypeBase &image() const { return *resources.get_type<Image>(""); }
    const CollectionItemTypeBase &cube() const { return *resources.get_type<Cube>(""); }

    IO::TestDir dir;
    Resources resources;
    PackSource source;
};

TEST_F(PackSourceTest, FilesAndSingleItems)
{
    std::string pack = make_pack({{"a.image", "size 1;"}, {"b.cub", "size 2;"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);

    EXPECT_EQ(read_all(source.open("a.image")), "size 1;");
    EXPECT_EQ(source.open("c"), nullptr);
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
    EXPECT_EQ(resources.get<Cube>("b.cub").size, 2);

    // Single items are available to every type but listed by suffix.
    EXPECT_TRUE(source.is_name_available(cube(), "a.image"));
    EXPECT_EQ(source.get_names(image()), std::list<std::string>{"a.image"});
    EXPECT_EQ(source.get_names(cube()), std::list<std::string>{"b.cub"});
    auto infos = source.list_files();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos.front().name, "a.image");
    EXPECT_EQ(infos.back().size, 7);
}

TEST_F(PackSourceTest, OffsetsWithoutAndAfterBaseOffset)
{
    // Without base_offset the offsets count from the start of the pack.
    std::string index = "file \"a.image\" { slice 100 7; };\n__end;\n";
    std::string pack = index + std::string(100 - index.size(), ' ') + "size 3;";
    std::string path = dir.create("plain.pack", pack);
    source.add_pack_file(path);
    EXPECT_EQ(read_all(source.open("a.image")), "size 3;");

    std::string late = "file \"b.image\" { slice 2 7; };\nbase_offset 100;\n__end;\n";
    late += std::string(102 - late.size(), ' ') + "size 4;";
    IO::Memory io(late.data(), late.size());
    source.add_pack_io(io, "late");
    EXPECT_EQ(read_all(source.open("b.image")), "size 4;");
}

TEST_F(PackSourceTest, CollectionFilesLoadWhole)
{
    std::string pack =
        make_pack({{"scene.coll", "image \"floor\" { size 5; };\ncube \"wall\" { size 6; };",
                    "object \"floor\" \"image\"; object \"wall\" \"cube\";"},
                   {"broken.coll", "image \"x\";\nimage \"floor\";", "object \"x\" \"image\";"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);

    EXPECT_TRUE(source.is_name_available(image(), "floor"));
    EXPECT_FALSE(source.is_name_available(cube(), "floor"));
    EXPECT_EQ(source.get_names(cube()), std::list<std::string>{"wall"});
    EXPECT_EQ(source.get_names(image()), (std::list<std::string>{"floor", "x"}));
    EXPECT_EQ(source.open("floor"), nullptr);

    EXPECT_EQ(resources.get<Image>("floor").size, 5);
    EXPECT_EQ(resources.get_status("wall", cube()), 1);
    EXPECT_EQ(resources.get<Cube>("wall").size, 6);
    // A collection file naming a stored item: the items before it go with it, so that asking
    // again fails as the first time, not at an item of its own.
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("x"); }),
                  "mem/broken.coll:2: Qor::key_error (\"floor\")");
    EXPECT_EQ(resources.get_status("x", image()), 2);
}

// The items that a collection file brought in from other files go with it too: they may refer
// to its items.
TEST_F(PackSourceTest, AFailedCollectionFileTakesTheItemsItBroughtIn)
{
    const std::string pack =
        make_pack({{"m.coll", "material \"m\" { texture \"b.image\"; };\nimage \"m\";",
                    "object \"m\" \"material\";"},
                   {"b.image", "size 2;"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Material>("m"); }),
              "mem/m.coll:2: Qor::key_error (\"m\")");
    EXPECT_EQ(resources.get_status("b.image", image()), 2);
    EXPECT_EQ(resources.get_status("m", *resources.get_type<Material>("")), 2);
}

// So do the items of another collection file that it loaded on demand, and its own items
// stored before that: asked again, it fails as the first time, not with an item of a file that
// failed.
TEST_F(PackSourceTest, AFailedCollectionFileTakesTheItemsOfTheFilesItLoaded)
{
    const std::string pack = make_pack(
        {{"a.coll",
          "image \"x\" { size 1; };\nmaterial \"m\" { texture \"floor\"; };\n"
          "cube \"bad\" { size x; };",
          "object \"x\" \"image\"; object \"m\" \"material\"; object \"bad\" \"cube\";"},
         {"s.coll", "image \"floor\" { size 5; };", "object \"floor\" \"image\";"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("x"); }),
                  "mem/a.coll:3: Qor::DataFile::invalid_signature (size e)");
        EXPECT_EQ(resources.get_status("x", image()), 2);
        EXPECT_EQ(resources.get_status("floor", image()), 2);
    }
}

// As a data directory's are when it is opened: a damaged item is refused before anything asks
// for it, and the items of the files go with it, so that loading them again fails the same way;
// single item files still wait to be asked for.
TEST_F(PackSourceTest, CollectionFilesLoadAllAtOnce)
{
    std::string pack =
        make_pack({{"a.coll", "image \"floor\" { size 5; };", "object \"floor\" \"image\";"},
                   {"b.image", "size 1;"},
                   {"c.coll", "cube \"wall\" { size 6; };\ncube \"unused\" { size x; };",
                    "object \"wall\" \"cube\"; object \"unused\" \"cube\";"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);

    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(error_of<data_error>([&] { source.load_collection_files(resources); }),
                  "mem/c.coll:2: Qor::DataFile::invalid_signature (size e)");
    EXPECT_EQ(resources.get_status("floor", image()), 2);
    EXPECT_EQ(resources.get_status("wall", cube()), 2);
    EXPECT_EQ(resources.get_status("unused", cube()), 2);
    EXPECT_EQ(resources.get_status("b.image", image()), 2);
}

// The index must declare what each collection file defines, so that a damaged pack is refused
// at the item that went wrong, before anything loads.
TEST_F(PackSourceTest, CollectionFilesDefineWhatTheIndexDeclares)
{
    struct Case {
        std::string objects;
        std::string error;
    };
    const std::string file = "image \"a\" { size 1; };\ncube \"b\" { size 2; };";
    const Case cases[] = {
        {"object \"a\" \"image\"; object \"c\" \"cube\";",
         "mem/x.coll:2: damaged pack: item \"b\" is not in its index"},
        {"object \"a\" \"image\"; object \"b\" \"image\";",
         "mem/x.coll:2: damaged pack: item \"b\" is a \"cube\", its index declares a \"image\""},
        {"object \"a\" \"image\"; object \"b\" \"cube\"; object \"extra\" \"cube\";",
         "mem/x.coll: damaged pack: its index declares item \"extra\", which the file does not "
         "define"},
        {"object \"b\" \"cube\"; object \"a\" \"image\"; object \"a\" \"image\";",
         "mem/x.coll: damaged pack: its index declares item \"a\" twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objects);
        const std::string pack = make_pack({{"x.coll", file, c.objects}});
        IO::Memory io(pack.data(), pack.size());
        PackSource damaged;
        damaged.add_pack_io(io, "mem");
        Resources collection;
        collection.add_source(damaged);
        EXPECT_EQ(error_of<data_error>([&] { damaged.load_collection_files(collection); }),
                  c.error);
        EXPECT_EQ(collection.get_status("a", image()), 2) << "loaded";
    }
}

// As from a data directory: an item that takes another's name is refused before anything loads.
// One named before its collection file has loaded it is not there yet, which the error says.
TEST_F(PackSourceTest, CollectionFilesLoadByTheRulesOfADataDirectory)
{
    std::string pack =
        make_pack({{"a.coll", "image \"b.image\" { size 1; };", "object \"b.image\" \"image\";"},
                   {"b.image", "size 2;"}});
    IO::Memory io(pack.data(), pack.size());
    source.add_pack_io(io, "mem");
    resources.add_source(source);
    EXPECT_EQ(error_of<data_error>([&] { source.load_collection_files(resources); }),
              "mem/a.coll:1: item \"b.image\" takes the name of the file mem/b.image");

    const std::string early = "material \"m\" { texture \"t\"; };\nimage \"t\" { size 3; };";
    pack = make_pack({{"early.coll", early, "object \"m\" \"material\"; object \"t\" \"image\";"}});
    IO::Memory early_io(pack.data(), pack.size());
    PackSource early_source;
    early_source.add_pack_io(early_io, "early");
    for (bool whole : {true, false}) {
        Resources collection;
        collection.add_source(early_source);
        EXPECT_EQ(error_of<data_error>([&] {
                      if (whole)
                          early_source.load_collection_files(collection);
                      else
                          collection.get<Material>("m");
                  }),
                  "early/early.coll:1: Qor::DataFile::forward_reference (item \"t\" is named "
                  "before early/early.coll, which declares it, has loaded it)");
    }
}

TEST_F(PackSourceTest, LaterNamesWin)
{
    // Object names: the file later in name order wins, whatever the index order.
    std::string first =
        make_pack({{"0", "xy"}}, "file \"b\" { object \"o\" \"cube\"; };"
                                 "file \"a\" { object \"o\" \"image\"; };"
                                 "file \"c\" { slice 0 1; }; file \"c\" { slice 0 2; };");
    IO::Memory first_io(first.data(), first.size());
    source.add_pack_io(first_io, "first");
    EXPECT_TRUE(source.is_name_available(cube(), "o"));
    EXPECT_FALSE(source.is_name_available(image(), "o"));
    EXPECT_EQ(source.list_files().back().size, 2);

    // A file name of two packs: the pack added later.
    std::string second = make_pack({{"c", "x"}});
    IO::Memory second_io(second.data(), second.size());
    source.add_pack_io(second_io, "second");
    EXPECT_EQ(read_all(source.open("c")), "x");
}

TEST_F(PackSourceTest, FiltersAddUpAndTheIndexIsReadOnce)
{
    std::string path = dir.create(
        "p.pack",
        make_pack({{"a.image", "size 1;"}, {"b.cub", "size 2;"}, {"c.image", "size 3;"}}));
    EXPECT_THROW(source.add_pack_file(path, "(unclosed"), bad_regex);
    EXPECT_TRUE(source.list_files().empty());

    source.add_pack_file(path, "^a");
    EXPECT_EQ(source.list_files().size(), 1u);
    // The file stays unread from now on; it is opened only for its files.
    dir.create("p.pack", "not an index {");
    source.add_pack_file(path, "cub$");
    std::list<std::string> names;
    for (const auto &info : source.list_files())
        names.push_back(info.name);
    EXPECT_EQ(names, (std::list<std::string>{"a.image", "b.cub"}));
}

TEST_F(PackSourceTest, FailedPacksAreForgotten)
{
    std::string path = dir.path("p.pack");
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(error_of<IO::file_not_found>([&] { source.add_pack_file(path); }), path);

    dir.create("p.pack", "file \"a.image\";\nfile 5;\n__end;\n");
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_file(path); }),
                  path + ":2: Qor::DataFile::invalid_signature (file i)");
    EXPECT_TRUE(source.list_files().empty());

    dir.create("p.pack", make_pack({{"a.image", "size 1;"}}));
    source.add_pack_file(path);
    resources.add_source(source);
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
}

// A pack refused from a stream leaves the stream where it was, so that adding it again reads
// the same index and fails the same way, not past it.
TEST_F(PackSourceTest, AStreamOfARefusedPackIsPutBack)
{
    const std::string before = "skipped";
    const std::string pack = before + "file \"a.image\";\nfile 5;\n__end;\n";
    IO::Memory io(pack.data(), pack.size());
    io.seek(before.size(), IO::S_BEG);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_io(io, "mem"); }),
                  "mem:2: Qor::DataFile::invalid_signature (file i)");
        EXPECT_EQ(io.tell(), static_cast<IO::SeekOffset>(before.size()));
    }
}

// A pipe of the pack's name would block the reader for ever, a directory fail without its
// name; both are refused by name. Once the index was read from a regular file there, its files
// come from that file, whatever takes its name.
TEST_F(PackSourceTest, PacksThatAreNoRegularFilesAreRefused)
{
    const std::string pipe = dir.path("pipe.pack");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = dir.path("directory.pack");
    std::filesystem::create_directory(directory);
    const std::string link = dir.path("link.pack");
    std::filesystem::create_symlink(pipe, link);
    for (const std::string &path : {pipe, directory, link, std::string("/dev/null")})
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_file(path); }),
                  path + ": not a regular file");
    EXPECT_TRUE(source.list_files().empty());

    const std::string path = dir.create("p.pack", make_pack({{"a.image", "size 1;"}}));
    source.add_pack_file(path);
    std::filesystem::rename(pipe, path);
    EXPECT_EQ(read_all(source.open("a.image")), "size 1;");
}

// A build renames a new pack over the one that a show reads: every file still comes from the
// pack whose index was read, at its offsets there, and each open file reads its own bytes,
// whichever was opened before the rename and whatever the other open one reads in between.
TEST_F(PackSourceTest, FilesComeFromThePackWhoseIndexWasRead)
{
    const std::string scene = "image \"c\" { size 3; };";
    const std::string path =
        dir.create("p.pack", make_pack({{"a.image", "size 1;"},
                                        {"b.coll", scene, "object \"c\" \"image\";"},
                                        {"d.image", "size 4;"}}));
    source.add_pack_file(path);
    resources.add_source(source);
    std::unique_ptr<IO::Seekable> early(source.open("d.image"));

    // The same names and sizes, at other offsets of other bytes.
    dir.create("new.pack",
               make_pack({{"0", "moves the files"},
                          {"a.image", "size 5;"},
                          {"b.coll", "image \"c\" { size 7; };", "object \"c\" \"image\";"},
                          {"d.image", "size 8;"}}));
    std::filesystem::rename(dir.path("new.pack"), path);

    source.load_collection_files(resources);
    EXPECT_EQ(resources.get<Image>("c").size, 3);
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
    std::unique_ptr<IO::Seekable> late(source.open("b.coll"));
    std::string read_early, read_late;
    for (int n = 0; n < 40; ++n) {
        if (const int c = early->get(); c != -1)
            read_early += char(c);
        if (const int c = late->get(); c != -1)
            read_late += char(c);
    }
    EXPECT_EQ(read_early, "size 4;");
    EXPECT_EQ(read_late, scene);
}

TEST_F(PackSourceTest, ErrorsNameThePackAndFile)
{
    std::string path = dir.create("p.pack", make_pack({{"a.image", "size 1;\nsize x;"}}));
    source.add_pack_file(path);
    resources.add_source(source);
    // A file read raw is named as an item is.
    Image image;
    const std::vector<std::function<void()>> damaged = {
        [&] { resources.get<Image>("a.image"); },
        [&] { load(resources, "a.image", Image::Loader(image)); },
    };
    for (const auto &lookup : damaged)
        EXPECT_EQ(error_of<data_error>(lookup),
                  path + "/a.image:2: Qor::DataFile::invalid_signature (size e)");

    // A name that no pack has: the lookup names the packs it was looked for in.
    const std::vector<std::function<void()>> missing = {
        [&] { resources.get<Image>("b.image"); },
        [&] { load(resources, "b.image", Image::Loader(image)); },
    };
    for (const auto &lookup : missing)
        EXPECT_EQ(error_of<key_error>(lookup), "\"b.image\" not in " + path);
    const std::string second = make_pack({{"c.image", "size 3;"}});
    IO::Memory io(second.data(), second.size());
    source.add_pack_io(io, "mem");
    for (const auto &lookup : missing)
        EXPECT_EQ(error_of<key_error>(lookup), "\"b.image\" not in " + path + " or mem");
    EXPECT_EQ(load(resources, "c.image", Image::Loader(image)), "mem/c.image");
}

TEST_F(PackSourceTest, PacksCutShortAreRefused)
{
    std::string whole = make_pack({{"a.image", "size 1;"}, {"b.image", "size 2;"}, {"c", "x"}});
    // Cut inside the data of b.image: b.image is the first file past the cut.
    std::string cut = whole.substr(0, whole.size() - 4);
    std::string path = dir.create("cut.pack", cut);
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_file(path); }),
                  path + ": damaged pack: file \"b.image\" lies outside its " +
                      std::to_string(cut.size()) + " bytes");
    IO::Memory io(cut.data(), cut.size());
    EXPECT_THROW(source.add_pack_io(io, "mem"), data_error);
    EXPECT_TRUE(source.list_files().empty());

    // Ending exactly at the end of the pack, or empty there, is whole.
    std::string exact = make_pack({{"a.image", "size 1;"}, {"e", ""}});
    IO::Memory exact_io(exact.data(), exact.size());
    source.add_pack_io(exact_io, "exact");
    EXPECT_EQ(source.list_files().size(), 2u);
}

// A pack cut, or rewritten shorter in place, after its index was read: a file that ends before
// its indexed length is an error naming the pack and the file, however it is read, where its
// readers took it short or empty for whole and blamed its contents. Files before the cut are
// whole.
TEST_F(PackSourceTest, FilesCutShortAfterTheIndexWasReadAreErrors)
{
    const std::string scene = "image \"c\" { size 3; };";
    const std::string whole = make_pack({{"a.image", "size 1;"},
                                         {"b.coll", scene, "object \"c\" \"image\";"},
                                         {"d.image", "size 4;"},
                                         {"e", "last"}});
    const std::string path = dir.create("p.pack", whole);
    source.add_pack_file(path);
    resources.add_source(source);
    // Inside b.coll: 5 of its bytes are left, and none of the files after it.
    const std::size_t b_start = whole.find(scene);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(b_start + 5)), 0);

    const auto cut = [&](const std::string &name, std::size_t left, std::size_t length) {
        return path + "/" + name + ": damaged pack: cut short since it was opened, nothing at " +
               "byte " + std::to_string(left) + " of its " + std::to_string(length);
    };
    EXPECT_EQ(resources.get<Image>("a.image").size, 1);
    EXPECT_EQ(error_of<data_error>([&] { source.load_collection_files(resources); }),
              cut("b.coll", 5, scene.size()));
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("d.image"); }), cut("d.image", 0, 7));
    Image image;
    EXPECT_EQ(error_of<data_error>([&] { load(resources, "d.image", Image::Loader(image)); }),
              cut("d.image", 0, 7));
    EXPECT_EQ(error_of<data_error>([&] { read_all(source.open("e")); }), cut("e", 0, 4));
}

// An empty pack, or one whose index lists no file, would fail only at the first lookup.
TEST_F(PackSourceTest, PacksWithoutFilesAreRefused)
{
    const std::string error = "damaged pack: its index lists no files";
    const std::string path = dir.create("empty.pack", "");
    EXPECT_EQ(error_of<data_error>([&] { source.add_pack_file(path); }), path + ": " + error);
    for (const std::string pack : {"", "base_offset 0;\n__end;\nfile \"a.image\";"}) {
        IO::Memory io(pack.data(), pack.size());
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_io(io, "mem"); }), "mem: " + error)
            << pack;
    }
    EXPECT_TRUE(source.list_files().empty());
}

TEST_F(PackSourceTest, SlicesOutsideThePackAreRefused)
{
    struct Case {
        const char *index;
        const char *file;
    };
    const Case cases[] = {
        {"file \"in\" { slice 0 1; }; file \"below\" { slice -1000 3; };", "below"},
        {"file \"negative\" { slice 0 -1; };", "negative"},
        {"file \"beyond\" { slice 0 1000; };", "beyond"},
        {"file \"after\" { slice 1000 0; };", "after"},
        // The sum of base and offset, or of start and length, past the largest offset.
        {"base_offset 9223372036854775807; file \"far\" { slice 1 1; };", "far"},
        {"base_offset 9223372036854775807; file \"top\" { slice 0 1; };", "top"},
        {"file \"long\" { slice 1 9223372036854775807; };", "long"},
        // Below the lowest offset: wrapped around, the start would be far up in the pack.
        {"base_offset -9223372036854775807; file \"wrapped\" { slice -10 1; };", "wrapped"},
        // A base offset after the files applies to them.
        {"file \"late\" { slice 0 1; }; base_offset 1000;", "late"},
    };
    for (const Case &c : cases) {
        std::string pack = std::string(c.index) + " __end;";
        IO::Memory io(pack.data(), pack.size());
        EXPECT_EQ(error_of<data_error>([&] { source.add_pack_io(io, "p"); }),
                  "p: damaged pack: file \"" + std::string(c.file) + "\" lies outside its " +
                      std::to_string(pack.size()) + " bytes")
            << c.index;
    }
    EXPECT_TRUE(source.list_files().empty());

    // A file made by hand opens no window outside the offsets.
    PackSource::Pack pack;
    pack.path = dir.create("p.pack", "x");
    pack.base_offset = 9223372036854775807;
    PackSource::File file;
    file.pack = &pack;
    file.offset = 1;
    file.length = 1;
    EXPECT_EQ(error_of<std::invalid_argument>([&] { file.open(); }), "Slice");
    pack.base_offset = 0;
    file.offset = -1;
    EXPECT_EQ(error_of<std::invalid_argument>([&] { file.open(); }), "Slice");
}

} // namespace
} // namespace Qor::DataFile
