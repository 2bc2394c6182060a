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
#include <vector>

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

int run_tool(const std::vector<std::string> &directories, const std::string &pack)
{
    std::string command = QOR_PACK_TOOL;
    for (const std::string &directory : directories)
        command += " '" + directory + "'";
    command += " '" + pack + "' 2>/dev/null";
    return std::system(command.c_str());
}

std::list<std::string> file_names(const DataFile::PackSource &source)
{
    std::list<std::string> names;
    for (const auto &info : source.list_files())
        names.push_back(info.name);
    return names;
}

class PackTool : public testing::Test {
protected:
    IO::TestDir dir;
};

// Every file of the show's data directories (the data directory and its page images) is in
// the pack byte for byte, under its own name, and every item type is offered the same names
// from both.
TEST_F(PackTool, ThePackServesWhatTheDataDirectoryServes)
{
    std::vector<std::string> directories = {QOR_SOURCE_DIR "/data"};
    if (std::filesystem::is_directory(QOR_SOURCE_DIR "/data/pages"))
        directories.push_back(QOR_SOURCE_DIR "/data/pages");
    const std::string pack = dir.path("data.qdp");
    ASSERT_EQ(run_tool(directories, pack), 0);

    DataFile::DirectorySource from_dir;
    std::list<std::string> files;
    for (const std::string &directory : directories) {
        from_dir.add_directory(directory, true);
        for (const auto &entry : std::filesystem::directory_iterator(directory))
            if (entry.is_regular_file())
                files.push_back(entry.path().filename().string());
    }
    files.sort();
    DataFile::PackSource from_pack;
    from_pack.add_pack_file(pack);
    ASSERT_EQ(file_names(from_pack), files);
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
    ASSERT_EQ(run_tool({dir.path("in")}, dir.path("in/self.qdp")), 0);

    DataFile::PackSource source;
    source.add_pack_file(dir.path("in/self.qdp"));
    // The pack written into the directory is not packed into itself.
    EXPECT_EQ(file_names(source), (std::list<std::string>{"empty", odd}));
    EXPECT_EQ(read_all(source.open(odd)), "bytes\n");
    EXPECT_EQ(read_all(source.open("empty")), "");
}

TEST_F(PackTool, ALaterDirectoryReplacesFilesOfTheSameName)
{
    std::filesystem::create_directories(dir.path("base/sub"));
    std::filesystem::create_directory(dir.path("over"));
    dir.create("base/a", "base a");
    dir.create("base/b", "base b");
    dir.create("base/sub/c", "not packed");
    dir.create("over/b", "over b");
    dir.create("over/d", "over d");
    ASSERT_EQ(run_tool({dir.path("base"), dir.path("over")}, dir.path("out.qdp")), 0);

    DataFile::PackSource source;
    source.add_pack_file(dir.path("out.qdp"));
    EXPECT_EQ(file_names(source), (std::list<std::string>{"a", "b", "d"}));
    EXPECT_EQ(read_all(source.open("a")), "base a");
    EXPECT_EQ(read_all(source.open("b")), "over b");
    EXPECT_EQ(read_all(source.open("d")), "over d");
}

TEST_F(PackTool, FailureLeavesNoPackBehind)
{
    const std::string pack = dir.path("out.qdp");
    EXPECT_NE(run_tool({dir.path("missing")}, pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
    EXPECT_NE(run_tool({QOR_SOURCE_DIR "/data", dir.path("missing")}, pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
    EXPECT_NE(run_tool({QOR_SOURCE_DIR "/data"}, dir.path("no/such/dir/out.qdp")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("no/such/dir/out.qdp.part")));
}

} // namespace
} // namespace Qor
