/*
 * Checks the three directory lookups against made-up program paths by comparing the text that a
 * run prints. The program and its name are set only inside child runs, because the first test
 * needs this process to have no program set.
 */
#include "core/startupinfo.h"
#include "core/testchild.h"
#include "fs/installdirs.h"
#include "fs/pathutils.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace Qor::FS {
namespace {

TEST(InstallDirs, NeedTheStartUp)
{
    // Each lookup asks for the program's directory first, so all three fail alike while no program
    // is set.
    for (Path (*dir)() : {get_sys_conf_dir, get_sys_data_dir, get_sys_lib_dir}) {
        try {
            dir();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(e.what(), "no startup command");
        }
    }
}

TEST(InstallDirs, FollowTheProgramsDirectory)
{
    // Under a root that does not exist, so no link of the host changes the paths.
    const std::string root = "/qor-nowhere";
    struct Case {
        std::string program;
        std::string conf, data, lib;
    };
    // With the root in front, the first case goes from /qor-nowhere/usr/sbin up to
    // /qor-nowhere/usr, then up once more because that ends in usr, and gives /qor-nowhere/etc.
    // The third is neither bin nor MacOS, so all three answers are the program's own directory.
    const Case cases[] = {
        {"/usr/sbin/tool", "/etc", "/usr/share/tool", "/usr/lib/tool"},
        {"/opt/x/bin/tool", "/opt/x/etc", "/opt/x/share/tool", "/opt/x/lib/tool"},
        {"/home/u/build/tool", "/home/u/build", "/home/u/build", "/home/u/build"},
        {"/Demo.app/Contents/MacOS/tool", "/Demo.app/Contents/MacOS",
         "/Demo.app/Contents/Resources", "/Demo.app/Contents/MacOS"},
    };
    for (const Case &c : cases) {
        const Testing::ChildResult result = Testing::run_in_child([&] {
            StartupInfo::set_program(root + c.program);
            StartupInfo::set_name(basename(Path(c.program)));
            std::printf("%s\n%s\n%s\n", get_sys_conf_dir().str().c_str(),
                        sys_data_dir().str().c_str(), get_sys_lib_dir().str().c_str());
            std::fflush(stdout);
            return 0;
        });
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, root + c.conf + "\n" + root + c.data + "\n" + root + c.lib + "\n")
            << c.program;
    }
}

// A path would read the backslash as a separator and name another installation.
TEST(InstallDirs, RefuseAProgramPathWithABackslash)
{
    const Testing::ChildResult result = Testing::run_in_child([] {
        StartupInfo::set_program("/qor-nowhere/my\\bin/tool");
        StartupInfo::set_name("tool");
        // The message reaches the parent as printed text; if nothing were thrown, the output would
        // be empty and the comparison below would fail.
        try {
            get_sys_data_dir();
        } catch (const std::runtime_error &e) {
            std::printf("%s\n", e.what());
        }
        std::fflush(stdout);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "the program's path /qor-nowhere/my\\bin/tool has a backslash, which "
                          "paths read as a separator\n");
}

} // namespace
} // namespace Qor::FS
