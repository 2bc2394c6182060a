#include "core/key_error.h"
#include "core/startupinfo.h"
#include "datafile/builtinsource.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/testpack.h"
#include "demoscene/builtinmodules.h"
#include "demoscene/resources.h"
#include "fs/not_a_directory.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"
#include "gl/pixelformat.h"
#include "gl/program.h"
#include "gl/render/camera.h"
#include "gl/render/font.h"
#include "gl/render/technique.h"
#include "gl/texture2d.h"
#include "gl/texture2darray.h"
#include "io/file_not_found.h"
#include "io/seekable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor::DemoScene {
namespace {

namespace stdfs = std::filesystem;
using testing::StrEq;
using testing::ThrowsMessage;

// A fresh working directory for each test, removed afterwards.
class WorkingDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        old_cwd_ = stdfs::current_path();
        std::string tmpl = (stdfs::temp_directory_path() / "qor_demoscene_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        stdfs::current_path(root_);
    }

    void TearDown() override
    {
        stdfs::current_path(old_cwd_);
        stdfs::remove_all(root_);
    }

    static void write_file(const std::string &name, const std::string &content)
    {
        if (stdfs::path(name).has_parent_path())
            stdfs::create_directories(stdfs::path(name).parent_path());
        std::ofstream(name, std::ios::binary) << content;
    }

    static bool has_file(const Resources &resources, const std::string &name)
    {
        return std::unique_ptr<IO::Seekable>(resources.open_raw(name)) != nullptr;
    }

    stdfs::path old_cwd_;
    stdfs::path root_;
};

float aspect(Resources &resources, const std::string &camera)
{
    return resources.get<GL::Camera>(camera).get_aspect_ratio();
}

TEST_F(WorkingDirectory, DataDirectoryWithItsCollectionFilesComesBeforeThePack)
{
    write_file("data/one.qdc", "camera \"one.camera\" { orthographic 3 2; };");
    write_file("data/two.qdc", "camera \"two.camera\" { orthographic 4 2; };");
    write_file("data/old.qdc.bak", "camera \"old.camera\" { };");
    write_file("data/plain.camera", "orthographic 5 2;");
    write_file("data/pages/plain.camera", "orthographic 6 2;");
    write_file("data/pages/page.txt", "text");
    write_file("show.qdp", "not a pack");

    Resources resources("show.qdp");
    EXPECT_EQ(aspect(resources, "one.camera"), 1.5f);
    EXPECT_EQ(aspect(resources, "two.camera"), 2);
    EXPECT_THROW(resources.get<GL::Camera>("old.camera"), key_error);
    EXPECT_FALSE(has_file(resources, "page.txt"));

    resources.add_directory("pages");
    EXPECT_TRUE(has_file(resources, "page.txt"));
    EXPECT_EQ(aspect(resources, "plain.camera"), 3) << "the later directory's file";
}

TEST_F(WorkingDirectory, PackWithoutDataDirectory)
{
    write_file("show.qdp", DataFile::Test::make_pack({{"packed.camera", "orthographic 3 2;"}}));
    write_file("pages/page.txt", "text");
    Resources resources("show.qdp");
    EXPECT_EQ(aspect(resources, "packed.camera"), 1.5f);
    resources.add_directory("pages");
    EXPECT_FALSE(has_file(resources, "page.txt"));
}

// An installed program finds its pack in the installation's data directory; one in the working
// directory comes first.
TEST_F(WorkingDirectory, PackOfTheInstallation)
{
    write_file("prefix/share/show/show.qdp",
               DataFile::Test::make_pack({{"packed.camera", "orthographic 3 2;"}}));
    write_file("prefix/bin/show", "");
    StartupInfo::set_program((root_ / "prefix/bin/show").string());
    StartupInfo::set_name("show");
    {
        Resources resources("show.qdp");
        EXPECT_EQ(aspect(resources, "packed.camera"), 1.5f);
    }
    write_file("show.qdp", DataFile::Test::make_pack({{"packed.camera", "orthographic 4 2;"}}));
    {
        Resources resources("show.qdp");
        EXPECT_EQ(aspect(resources, "packed.camera"), 2);
    }
}

// A build renames a new pack over the one that a show has started from: the show goes on with
// the pack it started from.
TEST_F(WorkingDirectory, PlaysThePackItStartedFrom)
{
    write_file("show.qdp", DataFile::Test::make_pack({{"packed.camera", "orthographic 3 2;"}}));
    Resources resources("show.qdp");
    write_file("new.qdp", DataFile::Test::make_pack({{"moves the files", "before the camera"},
                                                     {"packed.camera", "orthographic 4 2;"}}));
    stdfs::rename("new.qdp", "show.qdp");
    EXPECT_EQ(aspect(resources, "packed.camera"), 1.5f);
}

TEST_F(WorkingDirectory, NeitherDataNorPack)
{
    try {
        Resources resources("show.qdp");
        FAIL() << "opened";
    } catch (const IO::file_not_found &e) {
        EXPECT_STREQ(e.what(), "show.qdp");
    }
}

// Another program's "data" directory: the error names the path tried.
TEST_F(WorkingDirectory, DataThatIsNotTheShows)
{
    write_file("data/notes.txt", "not the show's");
    Resources resources("show.qdp");
    EXPECT_THAT([&] { resources.add_directory("pages"); },
                ThrowsMessage<IO::file_not_found>(StrEq("./data/pages")));
    write_file("data/pages", "a file");
    EXPECT_THAT([&] { resources.add_directory("pages"); },
                ThrowsMessage<FS::not_a_directory>(StrEq("./data/pages")));
    EXPECT_THAT([] { Resources("show.qdp", {"pages"}); },
                ThrowsMessage<FS::not_a_directory>(StrEq("./data/pages")));
}

// A file named "data", or a link to one, is no data directory: the pack is read.
TEST_F(WorkingDirectory, DataThatIsNoDirectory)
{
    write_file("notes", "not a directory");
    const std::function<void()> makes[] = {
        [] { write_file("data", "a file"); },
        [] { stdfs::create_symlink("notes", "data"); },
    };
    for (const auto &make : makes) {
        make();
        EXPECT_THAT([] { Resources("show.qdp", {"pages"}); },
                    ThrowsMessage<IO::file_not_found>(StrEq("show.qdp")));
        write_file("show.qdp", DataFile::Test::make_pack({{"packed.camera", "orthographic 3 2;"}}));
        Resources resources("show.qdp", {"pages"});
        EXPECT_EQ(aspect(resources, "packed.camera"), 1.5f);
        resources.add_directory("pages");
        stdfs::remove("data");
        stdfs::remove("show.qdp");
    }
}

// A directory or a pipe of the pack's name, or a link to one, is no pack: passed over for the
// installation's pack, as a "data" that is no directory is, and refused by name without one,
// never waiting on the pipe.
TEST_F(WorkingDirectory, PackThatIsNoRegularFile)
{
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    stdfs::create_directory("directory");
    write_file("prefix/bin/show", "");
    StartupInfo::set_program((root_ / "prefix/bin/show").string());
    StartupInfo::set_name("show");
    for (const auto &make : {+[] { ASSERT_EQ(::mkfifo("show.qdp", 0600), 0); },
                             +[] { stdfs::create_directory("show.qdp"); },
                             +[] { stdfs::create_symlink("pipe", "show.qdp"); },
                             +[] {
                                 stdfs::create_symlink("directory", "show.qdp");
                             }}) {
        make();
        EXPECT_THAT([] { Resources("show.qdp"); },
                    ThrowsMessage<DataFile::data_error>(StrEq("show.qdp: not a regular file")));

        write_file("prefix/share/show/show.qdp",
                   DataFile::Test::make_pack({{"packed.camera", "orthographic 3 2;"}}));
        Resources resources("show.qdp");
        EXPECT_EQ(aspect(resources, "packed.camera"), 1.5f);
        stdfs::remove_all("prefix/share");
        stdfs::remove("show.qdp");
    }
}

// Refused as the data is opened, from the pack as from the directory, though nothing asks for
// the item.
TEST_F(WorkingDirectory, MalformedCollectionFile)
{
    const std::string bad = "camera \"bad.camera\" {\n  orthographic \"wide\";\n};";
    write_file("show.qdp",
               DataFile::Test::make_pack({{"bad.qdc", bad, "object \"bad.camera\" \"camera\";"}}));
    for (const char *source : {"show.qdp/bad.qdc", "data/bad.qdc"}) {
        SCOPED_TRACE(source);
        if (stdfs::path(source).parent_path() == "data")
            write_file("data/bad.qdc", bad);
        try {
            Resources resources("show.qdp");
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_TRUE(e.get_source().ends_with(source)) << e.get_source();
            EXPECT_EQ(e.get_line(), 2u);
        }
    }
}

// The same rules from the directory and from its pack, in the same order: collection files in
// name order, whatever order the directory lists them in, with the subdirectories' files known
// before their items load.
TEST_F(WorkingDirectory, ItemNamesAreRefusedFromTheDirectoryAsFromThePack)
{
    struct Case {
        std::vector<DataFile::Test::PackedFile> files;
        // Where "@" stands for the data directory or the pack.
        std::string error;
    };
    const std::string camera = "camera \"a.camera\" { };";
    std::vector<DataFile::Test::PackedFile> ten;
    for (char n = '9'; n >= '0'; --n)
        ten.push_back({std::string("q") + n + ".qdc", camera, "object \"a.camera\" \"camera\";"});
    const std::vector<Case> cases = {
        {{{"x.qdc", "camera \"page.png\" { };", "object \"page.png\" \"camera\";"},
          {"pages/page.png", "png"}},
         "@/x.qdc:1: item \"page.png\" takes the name of the file @/pages/page.png"},
        {ten, "@/q1.qdc:1: item \"a.camera\" is defined twice, first at @/q0.qdc:1"},
        // The built-in modules come before the data, the framework's and the GL library's.
        {{{"x.qdc", camera + "\ncamera \"fade.glsl\" { };",
           "object \"a.camera\" \"camera\"; object \"fade.glsl\" \"camera\";"}},
         "@/x.qdc:2: item \"fade.glsl\" takes the name of a built-in shader module"},
        {{{"x.qdc", "technique \"phong.glsl\" { };", "object \"phong.glsl\" \"technique\";"}},
         "@/x.qdc:1: item \"phong.glsl\" takes the name of a built-in shader module"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        stdfs::remove_all("data");
        stdfs::create_directories("data/pages");
        std::vector<DataFile::Test::PackedFile> packed;
        for (DataFile::Test::PackedFile file : c.files) {
            write_file("data/" + file.name, file.content);
            file.name = stdfs::path(file.name).filename().string();
            packed.push_back(file);
        }
        write_file("show.qdp", DataFile::Test::make_pack(packed));
        for (const std::string place : {"./data", "show.qdp"}) {
            std::string error = c.error;
            for (std::size_t at = error.find('@'); at != std::string::npos; at = error.find('@'))
                error.replace(at, 1, place);
            if (place == "show.qdp") {
                // The pack's files lie side by side.
                const std::string pages = "show.qdp/pages/";
                if (const std::size_t at = error.find(pages); at != std::string::npos)
                    error.replace(at, pages.size(), "show.qdp/");
                stdfs::remove_all("data");
            }
            EXPECT_THAT([] { Resources("show.qdp", {"pages"}); },
                        ThrowsMessage<DataFile::data_error>(StrEq(error)));
        }
    }
}

// An image of a served subdirectory that does not decode is named where it was read, within the
// error of the texture that takes it.
TEST_F(WorkingDirectory, ImagesThatDoNotDecodeAreNamed)
{
    write_file("data/pages/page.png", "");
    write_file("data/pages.tex2da", "storage SRGB 1 1 1;\nexternal_image 0 \"page.png\";\n");
    Resources resources("show.qdp", {"pages"});
    EXPECT_THAT([&] { resources.get<GL::Texture2DArray>("pages.tex2da"); },
                ThrowsMessage<DataFile::data_error>(
                    StrEq("./data/pages.tex2da:2: Qor::Graphics::unsupported_image_format "
                          "(./data/pages/page.png: empty)")));
}

// A backslash is part of a name, as for the pack tool: a collection file of such a name loads
// from the directory as from its pack, and a name reaches its own file, not one that a path
// would read through the backslash.
TEST_F(WorkingDirectory, BackslashesArePartOfNames)
{
    const std::string collection = "camera \"slash.camera\" { orthographic 3 2; };";
    write_file("data/back\\slash.qdc", collection);
    write_file("data/a\\b.camera", "orthographic 4 2;");
    write_file("data/a/b.camera", "orthographic 5 2;");
    write_file("show.qdp", DataFile::Test::make_pack({{"back\\slash.qdc", collection,
                                                       "object \"slash.camera\" \"camera\";"},
                                                      {"a\\b.camera", "orthographic 4 2;"}}));
    for (const bool from_pack : {false, true}) {
        SCOPED_TRACE(from_pack ? "pack" : "directory");
        if (from_pack)
            stdfs::remove_all("data");
        Resources resources("show.qdp");
        EXPECT_EQ(aspect(resources, "slash.camera"), 1.5f);
        EXPECT_EQ(aspect(resources, "a\\b.camera"), 2);
    }
}

// Only regular files are collection files: a directory of such a name would fail as it is read,
// a pipe would block the demo for ever, and a link to nothing would be left out silently.
TEST_F(WorkingDirectory, CollectionFileNamesOnOtherEntriesAreRefused)
{
    write_file("data/one.qdc", "camera \"one.camera\" { orthographic 3 2; };");
    for (const auto &make : {+[] { stdfs::create_directory("data/x.qdc"); },
                             +[] {
                                 stdfs::create_symlink("nowhere.qdc", "data/x.qdc");
                             }}) {
        make();
        EXPECT_THAT([] { Resources("show.qdp"); },
                    ThrowsMessage<DataFile::data_error>(StrEq("./data/x.qdc: not a regular file")));
        stdfs::remove("data/x.qdc");
    }
    Resources resources("show.qdp");
    EXPECT_EQ(aspect(resources, "one.camera"), 1.5f);
}

// A name that is nowhere says where it was looked for, in a data directory as in a pack.
TEST_F(WorkingDirectory, MissingItemsNameWhereTheyWereLookedFor)
{
    write_file("data/pages/page.txt", "text");
    Resources resources("show.qdp", {"pages"});
    EXPECT_THAT([&] { resources.get<GL::Camera>("none.camera"); },
                ThrowsMessage<key_error>(StrEq("\"none.camera\" not in ./data or ./data/pages")));
    // One that is a subdirectory, where a pack has none.
    EXPECT_THAT([&] { resources.get<GL::Camera>("pages"); },
                ThrowsMessage<DataFile::data_error>(
                    StrEq("./data/pages: the item \"pages\" is a directory")));
}

TEST(DemoResources, TexturesTakeTheDemoDefaults)
{
    Resources resources;
    DataFile::DirectorySource data;
    data.add_directory(QOR_SOURCE_DIR "/data", false);
    resources.add_source(data);
    if (!GL::EXT_texture_filter_anisotropic) {
        EXPECT_THROW(resources.get<GL::Texture2D>("vga.png"), std::exception);
        return;
    }
    const GL::Texture2D &texture = resources.get<GL::Texture2D>("vga.png");
    EXPECT_EQ(texture.get_max_anisotropy(), 8);
    EXPECT_EQ(texture.get_format(), GL::SRGB8_ALPHA8);
}

// The list of the built-in modules, which the pack tool checks a demo's data against, is the
// modules that a demo's resources serve built in.
TEST(DemoResources, BuiltinModulesAreTheModulesServedBuiltIn)
{
    Resources resources;
    std::list<std::string> served;
    resources.gather_items(nullptr, &served, *resources.get_type<GL::Program>(""), true);
    std::list<std::string> listed(builtin_modules.begin(), builtin_modules.end());
    listed.sort();
    EXPECT_EQ(served, listed);
}

TEST(DemoResources, EffectShadersWithoutData)
{
    Resources resources;
    EXPECT_TRUE(resources.get<GL::Program>("fade.glsl").is_linked());
    EXPECT_EQ(&Resources::get_default().get<GL::Program>("vignette.glsl"),
              &Resources::get_default().get<GL::Program>("vignette.glsl"));
}

TEST(DemoResources, UserInterfaceFont)
{
    Resources resources;
    try {
        resources.get_ui_font();
        FAIL() << "a font";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no ui font");
    }
    try {
        resources.get_ui_text_technique();
        FAIL() << "a technique";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no ui text technique");
    }

    DataFile::DirectorySource data;
    data.add_directory(QOR_SOURCE_DIR "/data", false);
    DataFile::BuiltinSource files;
    files.add_object("text.tech", "pass \"\" { shader \"unlit.glsl\"; };");
    resources.add_source(data);
    resources.add_source(files);
    EXPECT_THROW(resources.set_ui_font("vga.font", "missing.tech"), key_error);
    // A technique that would draw nothing.
    files.add_object("glow.tech", "pass \"glow\" { shader \"unlit.glsl\"; };");
    EXPECT_THAT([&] { resources.set_ui_font("vga.font", "glow.tech"); },
                ThrowsMessage<DataFile::data_error>(
                    StrEq("glow.tech: Qor::key_error (Qor::GL::Tag(\"\"))")));
    resources.set_ui_font("vga.font", "text.tech");
    EXPECT_EQ(&resources.get_ui_font(), &resources.get<GL::Font>("vga.font"));
    EXPECT_EQ(&resources.get_ui_text_technique(), &resources.get<GL::Technique>("text.tech"));
}

} // namespace
} // namespace Qor::DemoScene
