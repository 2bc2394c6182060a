#include "core/key_error.h"
#include "core/system_error.h"
#include "datafile/builtinsource.h"
#include "datafile/collectionfiles.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/load.h"
#include "datafile/packsource.h"
#include "datafile/testitems.h"
#include "datafile/testpack.h"
#include "io/file_not_found.h"
#include "io/memory.h"
#include "io/testdir.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::DataFile {
namespace {

using namespace Test;

class DirectorySourceTest : public ::testing::Test {
protected:
    DirectorySourceTest()
    {
        std::filesystem::create_directories(dir.path("one/sub.image"));
        std::filesystem::create_directories(dir.path("two"));
        dir.create("one/a.image", "size 1;");
        dir.create("one/b.image", "size 2;\n\nsize;");
        dir.create("one/.image", "size 3;");
        dir.create("two/a.image", "size 4;");
        dir.create("two/c.cub", "size 5;");
    }

    IO::TestDir dir;
    Resources resources;
};

TEST_F(DirectorySourceTest, LaterDirectoryReplacesOnlyWhenAsked)
{
    DirectorySource replacing, keeping;
    for (bool replace : {true, false}) {
        DirectorySource &source = replace ? replacing : keeping;
        source.add_directory(dir.path("one"), replace);
        source.add_directory(dir.path("two"), replace);
    }
    EXPECT_EQ(read_all(replacing.open("a.image")), "size 4;");
    EXPECT_EQ(read_all(keeping.open("a.image")), "size 1;");
    EXPECT_EQ(read_all(keeping.open("c.cub")), "size 5;");
    EXPECT_EQ(keeping.open("d.image"), nullptr);

    resources.add_source(replacing);
    EXPECT_EQ(resources.get<Image>("a.image").size, 4);
    // The asking type's loader reads the file whatever its ending.
    EXPECT_EQ(resources.get<Image>("c.cub").size, 5);
}

TEST_F(DirectorySourceTest, NamesForATypeBySuffix)
{
    DirectorySource source;
    source.add_directory(dir.path("one"), true);
    source.add_directory(dir.path("two"), true);
    const CollectionItemTypeBase &image = *resources.get_type<Image>("");
    EXPECT_EQ(source.get_names(image), (std::list<std::string>{"a.image", "b.image", "sub.image"}));
    EXPECT_EQ(source.get_names(*resources.get_type<Cube>("")), std::list<std::string>{"c.cub"});
    EXPECT_TRUE(source.get_names(*resources.get_type<Material>("")).empty());
    EXPECT_TRUE(source.is_name_available(image, "c.cub"));
    EXPECT_TRUE(source.is_name_available(image, ".image"));
    EXPECT_FALSE(source.is_name_available(image, "one"));
}

TEST_F(DirectorySourceTest, ErrorsNameThePath)
{
    DirectorySource source;
    source.add_directory(dir.path("one"), true);
    resources.add_source(source);
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("b.image"); }),
              dir.path("one/b.image") + ":3: Qor::DataFile::invalid_signature (size )");
    // A file read raw is named as an item is.
    Image image;
    EXPECT_EQ(error_of<data_error>([&] { load(resources, "b.image", Image::Loader(image)); }),
              dir.path("one/b.image") + ":3: Qor::DataFile::invalid_signature (size )");

    std::remove(dir.path("one/a.image").c_str());
    EXPECT_EQ(error_of<IO::file_not_found>([&] { resources.get<Image>("a.image"); }),
              dir.path("one/a.image"));
    EXPECT_THROW(source.open("a.image"), IO::file_not_found);
    EXPECT_THROW(source.add_directory(dir.path("none"), true), system_error);

    // A subdirectory is served by name, but it is no item.
    const std::string is_directory =
        dir.path("one/sub.image") + ": the item \"sub.image\" is a directory";
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("sub.image"); }), is_directory);
    EXPECT_EQ(error_of<data_error>([&] { delete source.open("sub.image"); }), is_directory);

    // A name that is nowhere: the lookup names the directories it was looked for in.
    source.add_directory(dir.path("two"), true);
    const std::vector<std::function<void()>> lookups = {
        [&] { resources.get<Image>("d.image"); },
        [&] { load(resources, "d.image", Image::Loader(image)); },
    };
    for (const auto &lookup : lookups)
        EXPECT_EQ(error_of<key_error>(lookup),
                  "\"d.image\" not in " + dir.path("one") + " or " + dir.path("two"));
    EXPECT_EQ(load(resources, "c.cub", Image::Loader(image)), dir.path("two/c.cub"));
}

// An entry that is no regular file is refused by its path at once, for items and raw files: a
// pipe named like an item would block the reader for ever, a device or a socket serve nothing
// of it.
TEST_F(DirectorySourceTest, EntriesThatAreNoFilesAreRefused)
{
    ASSERT_EQ(mkfifo(dir.path("one/pipe.image").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path("one/pipe.image"), dir.path("one/link.image"));
    std::filesystem::create_symlink("/dev/null", dir.path("one/device.image"));
    const std::string socket_path = dir.path("one/socket.image");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    DirectorySource source;
    source.add_directory(dir.path("one"), true);
    resources.add_source(source);
    for (const char *name : {"pipe.image", "link.image", "device.image", "socket.image"}) {
        SCOPED_TRACE(name);
        const std::string error = dir.path("one/") + name + ": not a regular file";
        EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>(name); }), error);
        EXPECT_EQ(error_of<data_error>([&] { delete source.open(name); }), error);
    }
    close(listener);
}

// Each entry is checked again once it is open: a pipe renamed over an item between the check and
// the open would be served as an empty item, or block the reader while it has a writer.
TEST_F(DirectorySourceTest, AnEntrySwappedForAPipeBeforeItIsOpenedIsRefused)
{
    DirectorySource source;
    source.add_directory(dir.path("one"), true);
    resources.add_source(source);
    const std::string path = dir.path("one/a.image");
    const struct Unhook {
        ~Unhook() { DirectorySource::while_opening(nullptr); }
    } unhook;
    int swaps = 0;
    DirectorySource::while_opening([&](const std::string &opened) {
        if (opened != path)
            return;
        ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
        ASSERT_EQ(std::rename(dir.path("pipe").c_str(), path.c_str()), 0);
        ++swaps;
    });
    const std::vector<std::function<void()>> reads = {
        [&] { resources.get<Image>("a.image"); },
        [&] { delete source.open("a.image"); },
    };
    for (const auto &read : reads) {
        std::filesystem::remove(path);
        dir.create("one/a.image", "size 1;");
        EXPECT_EQ(error_of<data_error>(read), path + ": not a regular file");
    }
    EXPECT_EQ(swaps, 2);
}

// A directory that cannot be listed is named, as the pack tool names it: the system's error
// names only its call.
TEST_F(DirectorySourceTest, DirectoriesThatCannotBeListedAreNamed)
{
    std::filesystem::create_symlink("loop", dir.path("loop"));
    std::vector<std::pair<std::string, int>> unlisted = {
        {dir.path("none"), ENOENT},
        {dir.path("one/a.image"), ENOTDIR},
        {dir.path("loop"), ELOOP},
    };
    // Not for a user whom permissions do not stop, as root.
    const std::string locked = dir.path("locked");
    std::filesystem::create_directory(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    if (access(locked.c_str(), R_OK) != 0)
        unlisted.emplace_back(locked, EACCES);
    for (const auto &entry : unlisted) {
        const std::string &path = entry.first;
        const int code = entry.second;
        SCOPED_TRACE(path);
        const std::string error = path + ": " + system_error::get_message(code);
        DirectorySource source;
        EXPECT_EQ(error_of<system_error>([&] { source.add_directory(path, true); }), error);
        EXPECT_EQ(error_of<system_error>([&] { list_collection_files(path); }), error);
    }
    ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
}

// A backslash is part of a name, as for the pack tool: each name reaches the file listed by it,
// with the bytes that a pack of the same files serves, never another file through a path that
// reads the backslash as a separator, nor one outside the directory.
TEST_F(DirectorySourceTest, BackslashesArePartOfNames)
{
    struct Case {
        std::string name;
        int size;
        // Where a path would lead, and what is there: a file of that content, or a directory.
        std::string elsewhere;
        std::string other_content;
    };
    const Case cases[] = {
        {"a\\b.image", 20, "three/a/b.image", "size 15;"},
        {"..\\outside.image", 2, "outside.image", "size 3;"},
        {"back\\slash.qdc", 4, "three/back/slash.qdc", ""},
        {"sub\\", 5, "three/sub", ""},
    };
    std::vector<PackedFile> files;
    for (const Case &c : cases) {
        const std::filesystem::path elsewhere = dir.path(c.elsewhere);
        std::filesystem::create_directories(elsewhere.parent_path());
        if (c.other_content.empty())
            std::filesystem::create_directory(elsewhere);
        else
            dir.create(c.elsewhere, c.other_content);
        files.push_back({c.name, "size " + std::to_string(c.size) + ";"});
        dir.create("three/" + c.name, files.back().content);
    }
    DirectorySource source;
    source.add_directory(dir.path("three"), true);
    resources.add_source(source);
    const std::string pack = make_pack(files);
    IO::Memory io(pack.data(), pack.size());
    PackSource packed;
    packed.add_pack_io(io, "pack");

    for (const PackedFile &file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(read_all(source.open(file.name)), file.content);
        EXPECT_EQ(read_all(packed.open(file.name)), file.content);
        EXPECT_EQ(source.get_file_place(file.name), dir.path("three") + "/" + file.name);
    }
    for (const Case &c : cases)
        EXPECT_EQ(resources.get<Image>(c.name).size, c.size) << c.name;
}

TEST(BuiltinSourceTest, ObjectsByName)
{
    BuiltinSource source;
    source.add_object("x.image", "size 1;");
    source.add_object("x.image", "size 6;size 7;", 7);
    source.add_object("y.image", "size \"x\";");
    EXPECT_EQ(read_all(source.open("x.image")), "size 6;");
    EXPECT_EQ(source.open("z.image"), nullptr);

    Resources resources;
    resources.add_source(source);
    EXPECT_EQ(resources.get<Image>("x.image").size, 6);
    EXPECT_EQ(error_of<data_error>([&] { resources.get<Image>("y.image"); }),
              "y.image:1: Qor::DataFile::invalid_signature (size s)");
    EXPECT_EQ(source.get_names(*resources.get_type<Image>("")),
              (std::list<std::string>{"x.image", "y.image"}));
}

} // namespace
} // namespace Qor::DataFile
