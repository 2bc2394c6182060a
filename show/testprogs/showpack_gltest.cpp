// The show's collection serves the same items from the pack that the build makes as from the
// data directory. The pack tool's own test compares the files byte for byte.

#include "datafile/collectionitemtypebase.h"
#include "io/seekable.h"
#include "show/resources.h"

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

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

// The names of each item type, and of the files "page1.png" and "hohdus-2k.mp3" where they
// exist, that the show's collection serves in that working directory; every item of the show's
// data (not the built-in shader modules) is loaded.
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
        for (const std::string &name : listed.back()) {
            if (builtins.get_status(name, *builtin_types[i]) == 0) {
                EXPECT_NO_THROW(resources.get_var(name, types[i]))
                    << name << " in " << directory;
            }
        }
    }
    listed.emplace_back();
    for (const char *file : {"page1.png", "hohdus-2k.mp3"})
        if (std::unique_ptr<IO::Seekable>(resources.open_raw(file)))
            listed.back().push_back(file);
    return listed;
}

TEST(ShowResources, ThePackServesTheItemsOfTheDataDirectory)
{
    // The source tree has "data"; the build's show directory has the pack and no "data".
    ASSERT_FALSE(stdfs::exists(QOR_SHOW_PACK_DIR "/data"));
    const std::vector<std::list<std::string>> from_dir = load_everything_in(QOR_SOURCE_DIR);
    EXPECT_EQ(from_dir.back(), (std::list<std::string>{"page1.png", "hohdus-2k.mp3"}));
    EXPECT_EQ(load_everything_in(QOR_SHOW_PACK_DIR), from_dir);
}

} // namespace
} // namespace Qor::Show
