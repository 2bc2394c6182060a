// The show assembled from its real data: what it offers its sequence file, and the same items
// from the pack that the build makes as from the data directory (the pack tool's own test
// compares the files byte for byte).

#include "datafile/collectionitemtypebase.h"
#include "datafile/data_error.h"
#include "demoscene/fadeoverlay.h"
#include "demoscene/sequencer.h"
#include "demoscene/testeffects.h"
#include "gl/extensions/testing/glwindow.h"
#include "gl/render/placeable.h"
#include "gl/testing/loadtext.h"
#include "io/seekable.h"
#include "show/glimmerway.h"
#include "show/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

namespace stdfs = std::filesystem;

// The show's sources name their files relative to the working directory it was made in.
class InDirectory {
public:
    explicit InDirectory(const stdfs::path &directory)
        : old_cwd(stdfs::current_path())
    {
        stdfs::current_path(directory);
    }
    ~InDirectory() { stdfs::current_path(old_cwd); }

private:
    stdfs::path old_cwd;
};

// A data directory of its own in root, with the repository's data but for the files given: those
// with a content are written, those without are left out.
class ShowData {
public:
    using Change = std::pair<const std::string, std::optional<std::string>>;

    explicit ShowData(std::initializer_list<Change> changes)
    {
        const std::map<std::string, std::optional<std::string>> changed(changes);
        std::string tmpl = (stdfs::temp_directory_path() / "qor_glimmerway_XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("no temporary directory");
        root = tmpl;
        // Directories of their own, where a changed file takes the place of its link.
        const stdfs::path source = QOR_SOURCE_DIR "/data";
        stdfs::create_directory(root / "data");
        for (const stdfs::directory_entry &entry : stdfs::recursive_directory_iterator(source)) {
            const stdfs::path name = entry.path().lexically_relative(source);
            if (entry.is_directory())
                stdfs::create_directories(root / "data" / name);
            else if (!changed.contains(name.string()))
                stdfs::create_symlink(entry.path(), root / "data" / name);
        }
        for (const auto &[name, content] : changed)
            if (content)
                std::ofstream(root / "data" / name) << *content;
    }
    ~ShowData() { stdfs::remove_all(root); }

    // The pack that the show's build would make of the directory, in root/"pack".
    stdfs::path pack() const
    {
        stdfs::create_directory(root / "pack");
        const std::string command = std::string(QOR_PACK_TOOL) + " '" + (root / "data").string() +
                                    "' '" + (root / "pack" / "vilkkuvuus.qdp").string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("not packed: " + command);
        return root / "pack";
    }

    stdfs::path root;
};

std::string repository_file(const std::string &name)
{
    std::ifstream in(QOR_SOURCE_DIR "/data/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of each item type in name order, and of the files "page1.png" and "hohdus-2k.mp3"
// where they exist, that the show's collection serves in that working directory; every item of
// the show's data (not the built-in shader modules) is loaded, and the first that fails throws.
std::vector<std::list<std::string>> load_everything_in(const stdfs::path &directory)
{
    InDirectory cwd(directory);
    Resources resources;
    const DemoScene::Resources builtins;
    const auto types = resources.get_item_types();
    const auto builtin_types = builtins.get_item_types();
    std::vector<std::list<std::string>> listed;
    for (std::size_t i = 0; i < types.size(); ++i) {
        listed.emplace_back();
        resources.gather_items(nullptr, &listed.back(), *types[i], true);
        // Stored items come first, and which are stored depends on the data's files.
        listed.back().sort();
        for (const std::string &name : listed.back()) {
            if (builtins.get_status(name, *builtin_types[i]) == 0)
                resources.get_var(name, types[i]);
        }
    }
    listed.emplace_back();
    for (const char *file : {"page1.png", "hohdus-2k.mp3"})
        if (std::unique_ptr<IO::Seekable>(resources.open_raw(file)))
            listed.back().push_back(file);
    return listed;
}

// What load_everything_in makes of the data there, with a failure told by the file and line it
// names, which a data directory and its pack name alike.
std::string outcome_in(const stdfs::path &directory)
{
    try {
        std::string names;
        for (const std::list<std::string> &listed : load_everything_in(directory))
            for (const std::string &name : listed)
                names += name + " ";
        return names;
    } catch (const DataFile::data_error &e) {
        return "data_error at " + stdfs::path(e.get_source()).filename().string() + ":" +
               std::to_string(e.get_line());
    }
}

TEST(ShowResources, ThePackServesTheItemsOfTheDataDirectory)
{
    // The source tree has "data"; the build's show directory has the pack and no "data".
    ASSERT_FALSE(stdfs::exists(QOR_SHOW_PACK_DIR "/data"));
    const std::vector<std::list<std::string>> from_dir = load_everything_in(QOR_SOURCE_DIR);
    EXPECT_EQ(from_dir.back(), (std::list<std::string>{"page1.png", "hohdus-2k.mp3"}));
    EXPECT_EQ(load_everything_in(QOR_SHOW_PACK_DIR), from_dir);
}

// Items of the show defined in a collection file instead of files of their own: its pack serves
// them too, and the show is built from either.
TEST(ShowResources, ThePackServesTheItemsOfCollectionFiles)
{
    std::string collection;
    for (const char *name : {"white.tech", "dim.tech"})
        collection +=
            "technique \"" + std::string(name) + "\" {\n" + repository_file(name) + "};\n";
    collection += "camera \"code.camera\" {\n" + repository_file("code.camera") + "};\n";
    const ShowData data({{"extra.qdc", collection},
                         {"white.tech", std::nullopt},
                         {"dim.tech", std::nullopt},
                         {"code.camera", std::nullopt}});
    const std::vector<std::list<std::string>> from_dir = load_everything_in(data.root);
    EXPECT_EQ(from_dir, load_everything_in(QOR_SOURCE_DIR));
    const stdfs::path pack = data.pack();
    EXPECT_EQ(load_everything_in(pack), from_dir);

    DemoScene::Test::register_effects();
    const GL::Testing::GLWindow &gl = GL::Testing::GLWindow::get_current();
    for (const stdfs::path &directory : {data.root, pack}) {
        SCOPED_TRACE(directory);
        InDirectory cwd(directory);
        Resources resources;
        EXPECT_NO_THROW(Glimmerway(gl.get_window(), gl.get_context(), resources));
    }
}

// Data directories laid out in other ways, which the pack tool packs: the show from the pack
// serves what it serves from the directory, or fails at the same file and line.
TEST(ShowResources, ThePackOfAnyLayoutServesWhatTheDirectoryServes)
{
    struct Case {
        std::string layout;
        std::function<void(const stdfs::path &data)> change;
        bool plays;
    };
    const Case cases[] = {
        {"pages linked to a directory elsewhere",
         [](const stdfs::path &data) {
             stdfs::remove_all(data / "pages");
             stdfs::create_directory_symlink(QOR_SOURCE_DIR "/data/pages", data / "pages");
         },
         true},
        {"vga.png in a subdirectory that is not served",
         [](const stdfs::path &data) {
             stdfs::create_directory(data / "extra");
             stdfs::rename(data / "vga.png", data / "extra" / "vga.png");
         },
         false},
        {"flat.glsl in a subdirectory of pages",
         [](const stdfs::path &data) {
             stdfs::create_directory(data / "pages" / "sub");
             stdfs::rename(data / "flat.glsl", data / "pages" / "sub" / "flat.glsl");
         },
         false},
        {"names with backslashes, beside the files that a path would read through them",
         [](const stdfs::path &data) {
             const std::string technique = repository_file("white.tech");
             std::ofstream(data / "a\\b.tech") << technique;
             stdfs::create_directory(data / "a");
             std::ofstream(data / "a" / "b.tech") << "damaged {\n";
             std::ofstream(data / "..\\outside.tech") << technique;
             std::ofstream(data.parent_path() / "outside.tech") << "damaged {\n";
             std::ofstream(data / "back\\slash.qdc")
                 << "camera \"slash.camera\" {\n" + repository_file("code.camera") + "};\n";
         },
         true},
        {"a file of a subdirectory that is not served named like an item",
         [](const stdfs::path &data) {
             stdfs::create_directory(data / "extra");
             std::ofstream(data / "extra" / "spare.camera") << "orthographic 4 2;\n";
             std::ofstream(data / "extra.qdc") << "camera \"spare.camera\" { };\n";
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        const ShowData data({});
        c.change(data.root / "data");
        const std::string from_dir = outcome_in(data.root);
        EXPECT_EQ(from_dir.starts_with("data_error"), !c.plays) << from_dir;
        EXPECT_EQ(outcome_in(data.pack()), from_dir);
    }
}

// A damaged item that the show does not use is refused as the show starts, from the pack as
// from the directory.
TEST(ShowResources, DamagedItemsOfCollectionFilesAreRefusedFromThePackToo)
{
    const ShowData data(
        {{"extra.qdc", "camera \"spare.camera\" {\n  orthographic \"wide\";\n};\n"}});
    for (const stdfs::path &directory : {data.root, data.pack()}) {
        SCOPED_TRACE(directory);
        InDirectory cwd(directory);
        try {
            Resources resources;
            ADD_FAILURE() << "accepted";
        } catch (const DataFile::data_error &e) {
            EXPECT_TRUE(e.get_source().ends_with("/extra.qdc")) << e.get_source();
            EXPECT_EQ(e.get_line(), 2u);
            EXPECT_THAT(e.what(),
                        testing::EndsWith(": Qor::DataFile::invalid_signature (orthographic s)"));
        }
    }
}

// A flipped byte in a pack, in a collection file or in the index that declares its items: refused
// as the show starts, at the item that no longer matches.
TEST(ShowResources, DamagedIndexOfAPackIsRefused)
{
    std::string collection;
    for (const char *name : {"white.tech", "dim.tech"})
        collection +=
            "technique \"" + std::string(name) + "\" {\n" + repository_file(name) + "};\n";
    const ShowData data(
        {{"extra.qdc", collection}, {"white.tech", std::nullopt}, {"dim.tech", std::nullopt}});
    const stdfs::path pack = data.pack();
    const stdfs::path pack_file = pack / "vilkkuvuus.qdp";
    std::ifstream in(pack_file, std::ios::binary);
    const std::string whole(std::istreambuf_iterator<char>(in), {});
    in.close();
    const unsigned line =
        1 + static_cast<unsigned>(std::count(
                collection.begin(), collection.begin() + collection.find("\"dim.tech\""), '\n'));
    struct Case {
        std::string from;
        std::string to;
        std::string error;
    };
    const Case cases[] = {
        {"technique \"dim.tech\"", "technique \"dim.tecx\"",
         ":" + std::to_string(line) + ": damaged pack: item \"dim.tecx\" is not in its index"},
        {"object \"dim.tech\"", "object \"dim.tecx\"",
         ":" + std::to_string(line) + ": damaged pack: item \"dim.tech\" is not in its index"},
        {"\"dim.tech\" \"technique\"", "\"dim.tech\" \"techniqux\"",
         ":" + std::to_string(line) +
             ": damaged pack: item \"dim.tech\" is a \"technique\", its index declares a "
             "\"techniqux\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        std::string damaged = whole;
        const std::size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(damaged.find(c.from, at + 1), std::string::npos);
        std::ofstream(pack_file, std::ios::binary | std::ios::trunc)
            << damaged.replace(at, c.from.size(), c.to);
        InDirectory cwd(pack);
        EXPECT_THAT([] { Resources(); }, testing::ThrowsMessage<DataFile::data_error>(
                                             testing::StrEq("vilkkuvuus.qdp/extra.qdc" + c.error)));
    }
}

// Data that leaves the show nothing to draw where it should draw is refused as the show starts,
// naming the file, from the pack as from the directory.
TEST(Glimmerway, RefusesDataThatDrawsNothing)
{
    DemoScene::Test::register_effects();
    const GL::Testing::GLWindow &gl = GL::Testing::GLWindow::get_current();
    const auto without = [](const std::string &name, const std::string &text) {
        std::string content = repository_file(name);
        const std::size_t at = content.find(text);
        if (at == std::string::npos)
            throw std::logic_error("no " + text + " in " + name);
        return content.erase(at, text.size());
    };
    struct Case {
        std::string file;
        std::string content;
        std::string error;
    };
    const Case cases[] = {
        {"vga.font", "", "no glyphs"},
        {"vga.tex2d", "", "no image"},
        {"vga.tex2d", without("vga.tex2d", "external_image \"vga.png\";"), "no image"},
        {"pages.tex2da", without("pages.tex2da", "external_image 7 \"page8.png\";"),
         "no image for layer 7"},
        {"effect2d.mesh", "", "no vertices"},
        {"page.mesh", "", "no vertices"},
        {"screen.mesh", "", "no vertices"},
        {"page.mesh", without("page.mesh", "batch TRIANGLE_STRIP { indices 0 1 2 3; };"),
         "no indices"},
    };
    for (const Case &c : cases) {
        const ShowData data({{c.file, c.content}});
        for (const stdfs::path &directory : {data.root, data.pack()}) {
            SCOPED_TRACE(c.file + ": " + c.error + " in " + directory.string());
            InDirectory cwd(directory);
            try {
                Resources resources;
                Glimmerway(gl.get_window(), gl.get_context(), resources);
                ADD_FAILURE() << "accepted";
            } catch (const DataFile::data_error &e) {
                EXPECT_EQ(e.what(), c.file + ": nothing to draw: " + c.error);
            }
        }
    }
}

TEST(Glimmerway, OffersItsThingsAndActionsToSequenceFiles)
{
    DemoScene::Test::register_effects();
    InDirectory cwd(QOR_SOURCE_DIR);
    Resources resources;
    const GL::Testing::GLWindow &gl = GL::Testing::GLWindow::get_current();
    Glimmerway show(gl.get_window(), gl.get_context(), resources);

    EXPECT_NE(show.get_thing<DemoScene::Stage>("stage"), nullptr);
    EXPECT_NE(show.get_thing<GL::Placeable>("code"), nullptr);
    EXPECT_NE(show.get_thing<DemoScene::FadeOverlay>("fade"), nullptr);
    DemoScene::Sequencer &sequencer = show.get_sequencer();
    EXPECT_FLOAT_EQ(show.get_stage().get_stepper().get_interval(), 1.0f / 30);
    // A sequence file cannot take the show's names for its own actions.
    for (const char *name : {"set_hello", "set_lissajous", "set_pages", "set_fractal", "set_greets",
                             "clear", "corrupt", "corrupt2", "step"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(sequencer.get_action(name));
        const std::string again = "define_action \"" + std::string(name) +
                                  "\" { fade { overlay \"fade\"; color 0 0 0 0; }; };";
        EXPECT_THAT(GL::Testing::load_error(DemoScene::Sequencer::Loader(sequencer, show), again),
                    testing::HasSubstr(name));
    }
}

// A sequence that puts nothing on the timeline would end the show at once, as if it had played;
// it is named where it was read.
TEST(Glimmerway, RefusesASequenceWithoutActionsOnTheTimeline)
{
    DemoScene::Test::register_effects();
    const GL::Testing::GLWindow &gl = GL::Testing::GLWindow::get_current();
    for (const char *sequence :
         {"", "define_action \"dark\" { fade { overlay \"fade\"; color 0 0 0 1; }; };\n"
              "repeat 0 4 0 { instant 0 { apply \"dark\"; }; };\n"}) {
        SCOPED_TRACE(sequence);
        const ShowData data({{"glimmerway.seq", sequence}});
        InDirectory cwd(data.root);
        Resources resources;
        try {
            Glimmerway show(gl.get_window(), gl.get_context(), resources);
            ADD_FAILURE() << "accepted";
        } catch (const DataFile::data_error &e) {
            EXPECT_STREQ(e.what(), "./data/glimmerway.seq: no action on the timeline");
        }
    }
}

} // namespace
} // namespace Qor::Show
