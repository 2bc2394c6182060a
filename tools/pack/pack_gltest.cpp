#include "datafile/collectionitemtypebase.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "gl/render/camera.h"
#include "gl/render/mesh.h"
#include "gl/resources/resources.h"
#include "io/seekable.h"
#include "io/testdir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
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

class PackTool : public testing::Test {
protected:
    // The tool's exit status; what it printed is in errors.
    int run_tool(const std::string &directory, const std::string &pack)
    {
        const std::string command = std::string(QOR_PACK_TOOL) + " '" + directory + "' '" + pack +
                                    "' 2>'" + dir.path("errors") + "'";
        const int status = std::system(command.c_str());
        errors = dir.content("errors");
        return status;
    }

    IO::TestDir dir;
    std::string errors;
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

// The directory's collection files are loaded whole by the show: the index declares their items,
// each with its type's keyword, so that the pack serves them. One in a subdirectory is a plain
// file to the show, and so to the pack.
TEST_F(PackTool, CollectionFilesOfTheDirectoryDeclareTheirItems)
{
    std::filesystem::create_directories(dir.path("in/sub"));
    dir.create("in/set.qdc", "camera \"one.camera\" { orthographic 3 2; };\n"
                             "mesh \"odd \\\"name\\\"\";\n");
    dir.create("in/empty.qdc", "");
    dir.create("in/sub/nested.qdc", "camera \"nested.camera\" { };");
    dir.create("in/plain.camera", "orthographic 4 2;");
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("in.qdp")), 0) << errors;

    GL::Resources resources;
    DataFile::PackSource source;
    source.add_pack_file(dir.path("in.qdp"));
    const DataFile::CollectionItemTypeBase &camera = *resources.get_type<GL::Camera>("");
    EXPECT_EQ(source.get_names(camera), (std::list<std::string>{"one.camera", "plain.camera"}));
    EXPECT_EQ(source.get_names(*resources.get_type<GL::Mesh>("")),
              std::list<std::string>{"odd \"name\""});
    for (const char *plain : {"empty.qdc", "nested.qdc"})
        EXPECT_TRUE(source.is_name_available(camera, plain)) << plain;
    EXPECT_FALSE(source.is_name_available(camera, "set.qdc"));
    EXPECT_EQ(read_all(source.open("set.qdc")), dir.content("in/set.qdc"));

    resources.add_source(source);
    EXPECT_EQ(resources.get<GL::Camera>("one.camera").get_aspect_ratio(), 1.5f);
}

TEST_F(PackTool, FailureLeavesNoPackBehind)
{
    const std::string pack = dir.path("out.qdp");
    EXPECT_NE(run_tool(dir.path("missing"), pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
    EXPECT_NE(run_tool(QOR_SOURCE_DIR "/data", dir.path("no/such/dir/out.qdp")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("no/such/dir/out.qdp.part")));
    // A collection file whose items cannot be told, named at its line.
    std::filesystem::create_directory(dir.path("bad"));
    const std::string bad = dir.create("bad/bad.qdc", "camera \"a.camera\";\ncamera 3;\n");
    EXPECT_NE(run_tool(dir.path("bad"), pack), 0);
    EXPECT_EQ(errors, "qor-pack: " + bad + ":2: Qor::DataFile::invalid_signature (camera i)\n");
    dir.create("bad/bad.qdc", "camera \"a.camera\" {\n");
    EXPECT_NE(run_tool(dir.path("bad"), pack), 0);
    EXPECT_TRUE(errors.starts_with("qor-pack: " + bad + ":")) << errors;
    EXPECT_FALSE(std::filesystem::exists(pack));

    // An output that is a directory is no place for a pack.
    std::filesystem::create_directory(dir.path("outdir"));
    EXPECT_NE(run_tool(QOR_SOURCE_DIR "/data", dir.path("outdir")), 0);
    EXPECT_EQ(errors, "qor-pack: " + dir.path("outdir") + ": is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path("outdir.part")));
}

// What the show would refuse from the directory, or from its pack, the tool refuses before it
// writes anything, naming both places; the pack written before stays as it was.
TEST_F(PackTool, RefusesWhatTheShowWouldRefuse)
{
    struct Case {
        // Files of the input directory "in", by their paths in it.
        std::vector<std::pair<std::string, std::string>> files;
        // "@" stands for the input directory.
        std::string error;
    };
    const std::string camera = "camera \"a.camera\" { };\n";
    const std::vector<Case> cases = {
        {{{"white.tech", "pass \"\" { };"}, {"x.qdc", "technique \"white.tech\" { };"}},
         "@/x.qdc:1: item \"white.tech\" takes the name of the file @/white.tech"},
        {{{"a.qdc", camera}, {"b.qdc", "\n" + camera}},
         "@/b.qdc:2: item \"a.camera\" is defined twice, first at @/a.qdc:1"},
        {{{"x.qdc", camera + camera}},
         "@/x.qdc:2: item \"a.camera\" is defined twice, first at @/x.qdc:1"},
        {{{"x.qdc", "camera \"x.qdc\" { };"}},
         "@/x.qdc:1: item \"x.qdc\" takes the name of the file @/x.qdc"},
        {{{"x.qdc", "camera \"page1.png\" { };"}, {"pages/page1.png", "png"}},
         "@/x.qdc:1: item \"page1.png\" takes the name of the file @/pages/page1.png"},
        // The show's data directory serves its subdirectories by name too.
        {{{"x.qdc", "camera \"pages\" { };"}, {"pages/page1.png", "png"}},
         "@/x.qdc:1: item \"pages\" takes the name of the file @/pages"},
        {{{"a.qdc", ""}, {"sub/a.qdc", ""}}, "two files named a.qdc: @/a.qdc and @/sub/a.qdc"},
        {{}, "@: no files to pack"},
    };
    const std::string pack = dir.create("out.qdp", "the pack of before");
    const std::string input = dir.path("in");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        std::filesystem::remove_all(input);
        std::filesystem::create_directory(input);
        for (const auto &[name, content] : c.files) {
            std::filesystem::create_directories((std::filesystem::path(input) / name).parent_path());
            dir.create("in/" + name, content);
        }
        EXPECT_EQ(run_tool(input, pack) >> 8, 1);
        std::string error = c.error;
        for (std::size_t at = error.find('@'); at != std::string::npos; at = error.find('@'))
            error.replace(at, 1, input);
        EXPECT_EQ(errors, "qor-pack: " + error + "\n");
        EXPECT_EQ(dir.content("out.qdp"), "the pack of before");
        EXPECT_FALSE(std::filesystem::exists(pack + ".part"));
    }
}

// Entries that are neither files nor directories would fail, block or be left out as the show
// reads them; a collection file's name on a directory is no collection file.
TEST_F(PackTool, RefusesEntriesThatAreNoFiles)
{
    namespace fs = std::filesystem;
    const fs::path input = dir.path("in");
    const std::vector<std::pair<std::string, std::function<void(const fs::path &)>>> entries = {
        {"x.qdc",
         [](const fs::path &path) {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
        {"d.qdc",
         [](const fs::path &path) {
             fs::create_symlink("nowhere.qdc", path);
         }},
        {"gone.png",
         [](const fs::path &path) {
             fs::create_symlink("nowhere.png", path);
         }},
        {"dir.qdc",
         [](const fs::path &path) {
             fs::create_directory(path);
         }},
    };
    for (const auto &[name, make] : entries) {
        SCOPED_TRACE(name);
        fs::remove_all(input);
        fs::create_directory(input);
        dir.create("in/a.camera", "orthographic 4 2;");
        make(input / name);
        EXPECT_EQ(run_tool(input, dir.path("out.qdp")) >> 8, 1);
        EXPECT_EQ(errors, "qor-pack: " + (input / name).string() + ": not a regular file\n");
        EXPECT_FALSE(fs::exists(dir.path("out.qdp")));
    }
}

} // namespace
} // namespace Qor
