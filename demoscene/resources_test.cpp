#include "demoscene/resources.h"

#include "core/testchild.h"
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

// The data directory's collection files are read twice as the demo opens them, each time
// checked, opened without blocking and checked again: one that a pipe took the place of
// between its check and either open is refused, where the open would wait for ever. Each run is
// a child that an alarm ends, so that such a wait fails the test at once.
TEST(ResourcesCollectionFiles, AFileSwappedForAPipeBeforeItIsOpenedIsRefused)
{
    for (const int swapped : {1, 2}) {
        SCOPED_TRACE("at open " + std::to_string(swapped));
        IO::TestDir dir;
        std::filesystem::create_directory(dir.path("data"));
        dir.create("data/x.qdc", "camera \"x.camera\" { orthographic 3 2; };");
        const Testing::ChildResult result = Testing::run_in_child([&] {
            alarm(30);
            if (chdir(dir.path("").c_str()) != 0)
                return 2;
            int opens = 0;
            DataFile::DirectorySource::while_opening([&](const std::string &path) {
                if (path != "./data/x.qdc" || ++opens != swapped)
                    return;
                if (mkfifo("pipe", 0600) != 0 || std::rename("pipe", "data/x.qdc") != 0)
                    std::_Exit(3);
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
