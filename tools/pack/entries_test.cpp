#include "io/testdir.h"
#include "tools/pack/entries.h"

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace Qor::Pack {
namespace {

// A file is an inode of a device: two devices number their own inodes, alike at times (two
// mounts whose directories share an inode number).
TEST(Entries, SameFileTellsFilesApartByDeviceAndInode)
{
    IO::TestDir dir;
    struct stat file;
    struct stat other;
    ASSERT_EQ(::stat(dir.create("file", "").c_str(), &file), 0);
    ASSERT_EQ(::stat(dir.create("other", "").c_str(), &other), 0);
    struct stat on_another_device = file;
    ++on_another_device.st_dev;
    struct Case {
        const char *what;
        const struct stat &b;
        bool same;
    };
    const Case cases[] = {
        {"itself", file, true},
        {"another file of its device", other, false},
        {"its inode number on another device", on_another_device, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(same_file(file, c.b), c.same) << c.what;
}

} // namespace
} // namespace Qor::Pack
