#include "datafile/collectionitemtypebase.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "gl/resources/resources.h"
#include "io/seekable.h"
#include "io/testdir.h"

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace Qor {
namespace {

std::string read_all(IO::Seekable *stream)
{
    std::unique_ptr<IO::Seekable> owned(stream);
    std::string bytes;
    char block[4096];
    while (unsigned n = owned ? owned->read(block, sizeof block) : 0)
        bytes.append(block, n);
    return bytes;
}

int run_tool(const std::string &directory, const std::string &pack)
{
    const std::string command =
        std::string(QOR_PACK_TOOL) + " '" + directory + "' '" + pack + "' 2>/dev/null";
    return std::system(command.c_str());
}

class PackTool : public testing::Test {
protected:
    IO::TestDir dir;
};

// Every file of the directory is in the pack byte for byte, under its own name, and every
// item type is offered the same names from both.
TEST_F(PackTool, ThePackServesWhatTheDataDirectoryServes)
{
    const std::string data = QOR_SOURCE_DIR "/data";
    const std::string pack = dir.path("data.qdp");
    ASSERT_EQ(run_tool(data, pack), 0);

    // The show adds its subdirectories ("pages") to the data directory's files.
    DataFile::DirectorySource from_dir;
    from_dir.add_directory(data, true);
    std::list<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.is_directory())
            from_dir.add_directory(entry.path().string(), true);
        else
            files.push_back(entry.path().filename().string());
    }
    DataFile::PackSource from_pack;
    from_pack.add_pack_file(pack);

    files.sort();
    std::list<std::string> packed;
    for (const auto &info : from_pack.list_files())
        packed.push_back(info.name);
    ASSERT_EQ(packed, files);
    for (const std::string &name : files)
        EXPECT_EQ(read_all(from_pack.open(name)), read_all(from_dir.open(name))) << name;

    GL::Resources resources;
    resources.add_source(from_pack);
    for (const DataFile::CollectionItemTypeBase *type : resources.get_item_types()) {
        EXPECT_EQ(from_pack.get_names(*type), from_dir.get_names(*type));
        // Loaded from the pack, an item finds what it names inside the pack.
        for (const std::string &name : from_pack.get_names(*type))
            EXPECT_NO_THROW(resources.get_var(name, type)) << name;
    }
}

TEST_F(PackTool, NamesOutOfTheOrdinaryAndEmptyFilesPackAndReadBack)
{
    std::filesystem::create_directory(dir.path("in"));
    const std::string odd = "quote\" back\\slash \xc3\xa4.txt";
    dir.create("in/" + odd, "bytes\n");
    dir.create("in/empty", "");
    std::filesystem::create_directory(dir.path("in/sub"));
    dir.create("in/sub/nested", "deep\n");
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("in/self.qdp")), 0);

    DataFile::PackSource source;
    source.add_pack_file(dir.path("in/self.qdp"));
    std::list<std::string> names;
    for (const auto &info : source.list_files())
        names.push_back(info.name);
    // The pack written into the directory is not packed into itself; a subdirectory's file
    // goes in under its own name.
    EXPECT_EQ(names, (std::list<std::string>{"empty", "nested", odd}));
    EXPECT_EQ(read_all(source.open("nested")), "deep\n");
    EXPECT_EQ(read_all(source.open(odd)), "bytes\n");
    EXPECT_EQ(read_all(source.open("empty")), "");
}

TEST_F(PackTool, FailureLeavesNoPackBehind)
{
    const std::string pack = dir.path("out.qdp");
    EXPECT_NE(run_tool(dir.path("missing"), pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
    EXPECT_NE(run_tool(QOR_SOURCE_DIR "/data", dir.path("no/such/dir/out.qdp")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("no/such/dir/out.qdp.part")));
    // Two files of one name, in the directory and in a subdirectory, would hide one another.
    std::filesystem::create_directories(dir.path("twice/sub"));
    dir.create("twice/a", "1");
    dir.create("twice/sub/a", "2");
    EXPECT_NE(run_tool(dir.path("twice"), pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
}

} // namespace
} // namespace Qor
