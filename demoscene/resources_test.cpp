#include "demoscene/resources.h"

#include "core/testchild.h"
#include "datafile/collectionfiles.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "io/testdir.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Qor::DemoScene {
namespace {

// The data directory's collection files are listed and checked, then read twice as the demo
// opens them, each time checked, opened without blocking and checked again: one that a pipe took
// the place of once listed, or between a check and either open, is refused, where an open would
// wait for ever. Once listed, the pipe is there for every open, however it is made: one that
// blocks waits on it. Each run is a child that an alarm ends, so that such a wait fails the
// test at once.
TEST(ResourcesCollectionFiles, AFileSwappedForAPipeBeforeItIsOpenedIsRefused)
{
    // 0: once listed; 1 and 2: between the check and the open of either read.
    for (const int swapped : {0, 1, 2}) {
        SCOPED_TRACE("at open " + std::to_string(swapped));
        IO::TestDir dir;
        std::filesystem::create_directory(dir.path("data"));
        dir.create("data/x.qdc", "camera \"x.camera\" { orthographic 3 2; };");
        const Testing::ChildResult result = Testing::run_in_child([&] {
            alarm(30);
            if (chdir(dir.path("").c_str()) != 0)
                return 2;
            const auto swap = [](const std::string &path) {
                if (path != "./data/x.qdc")
                    return;
                if (mkfifo("pipe", 0600) != 0 || std::rename("pipe", "data/x.qdc") != 0)
                    std::_Exit(3);
            };
            int opens = 0;
            DataFile::after_listing_collection_files([&](const std::string &path) {
                if (swapped == 0)
                    swap(path);
            });
            DataFile::DirectorySource::while_opening([&](const std::string &path) {
                if (path == "./data/x.qdc" && ++opens == swapped)
                    swap(path);
            });
            // 1: loaded; 4: refused before the swap; minus SIGALRM: waited.
            try {
                Resources resources("show.qdp");
            } catch (const DataFile::data_error &e) {
                std::printf("%s\n", e.what());
                std::fflush(stdout);
                return opens == swapped ? 0 : 4;
            }
            return 1;
        });
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "./data/x.qdc: not a regular file\n");
    }
}

} // namespace
} // namespace Qor::DemoScene
