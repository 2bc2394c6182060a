#include "app/application.h"
#include "core/system_error.h"
#include "core/testchild.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace Qor {
namespace {

using Testing::ChildResult;
using Testing::run_in_child;

class Ticker : public Application {
public:
    Ticker(int exit_at, int code)
        : exit_at_(exit_at)
        , code_(code)
    {}

    int ticks = 0;

protected:
    void tick() override
    {
        if (++ticks == exit_at_)
            exit(code_);
    }

private:
    int exit_at_;
    int code_;
};

TEST(Application, MainTicksUntilExitIsCalled)
{
    Ticker once(1, 3);
    EXPECT_EQ(once.main(), 3);
    EXPECT_EQ(once.ticks, 1);

    // An exit before main only sets the code; main starts the loop afresh.
    Ticker early(4, 5);
    early.exit(7);
    EXPECT_EQ(early.main(), 5);
    EXPECT_EQ(early.ticks, 4);
}

TEST(Application, IsNamedWithoutStartUp)
{
    // Outside run there is no startup command to take a name from.
    Application unnamed;
    EXPECT_EQ(Application::get_name(), "");
    EXPECT_EQ(Application::get_startup_command(), nullptr);
    Application named("given");
    EXPECT_EQ(Application::get_name(), "given");
}

TEST(Application, RejectsAnUnknownSignal)
{
    Application app;
    EXPECT_THROW(app.catch_signal(-1), system_error);
}

// Runs in a child: the test binary must keep its process-wide start-up state untouched.
TEST(Application, RunWithoutRegisteredClassExits126)
{
    const ChildResult result = run_in_child([] {
        char name[] = "prog";
        char *argv[] = {name, nullptr};
        const int status = Application::run(1, argv);
        // The start-up information is left alone.
        return Application::get_startup_command() ? 1 : status;
    });
    EXPECT_EQ(result.status, 126);
    EXPECT_EQ(result.err, "Application::run called with no RegisteredApplication class!\n");
}

TEST(Application, AllowsOneStarterAndOneStartUp)
{
    struct NoStarter : Application::Starter {
        Application *create_app(int, char **) override { return nullptr; }
    };
    const ChildResult result = run_in_child([] {
        NoStarter first;
        try {
            NoStarter second;
        } catch (const std::logic_error &e) {
            std::fprintf(stdout, "%s\n", e.what());
        }
        Application::set_startup_info("/bin/sh", nullptr);
        try {
            Application::set_startup_info("/bin/sh", nullptr);
        } catch (const std::logic_error &e) {
            std::fprintf(stdout, "%s\n", e.what());
        }
        std::fflush(stdout);
        return 0;
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "Can't create more than one Starter instance\nstartup info already set\n");
}

std::string make_temp_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qor-app-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
}

std::string real_path(const std::string &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? buffer : "";
}

struct Launch {
    std::string argv0 = QOR_APP_PROBE;
    // The file started, whatever argv0 says; removed as it starts when asked.
    std::string program = QOR_APP_PROBE;
    bool remove_program = false;
    std::vector<std::string> args = {};
    // Unset when empty.
    std::string path = "";
    std::string cwd = "";
    bool remove_cwd = false;
    bool close_stderr = false;
};

ChildResult launch_probe(const Launch &launch)
{
    return run_in_child([&] {
        std::vector<std::string> environment;
        for (char **entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "PATH=", 5) != 0)
                environment.emplace_back(*entry);
        if (!launch.path.empty())
            environment.push_back("PATH=" + launch.path);
        std::vector<std::string> words = {launch.argv0};
        words.insert(words.end(), launch.args.begin(), launch.args.end());

        const auto pointers = [](std::vector<std::string> &texts) {
            std::vector<char *> result;
            for (std::string &text : texts)
                result.push_back(text.data());
            result.push_back(nullptr);
            return result;
        };
        std::vector<char *> argv = pointers(words);
        std::vector<char *> envp = pointers(environment);
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
            return 200;
        if (launch.remove_cwd && rmdir(launch.cwd.c_str()) != 0)
            return 201;
        if (launch.close_stderr)
            close(2);
        if (!launch.remove_program) {
            execve(launch.program.c_str(), argv.data(), envp.data());
            return 202;
        }
        const int fd = open(launch.program.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd == -1 || unlink(launch.program.c_str()) != 0)
            return 203;
        fexecve(fd, argv.data(), envp.data());
        return 204;
    });
}

TEST(Application, EndsWithTheStatusAndReportOfEachExitPath)
{
    const std::string probe = QOR_APP_PROBE;
    const std::string deleted = "deleted after 1 ticks\n";
    const std::string uncaught = "An uncaught exception occurred.\n"
                                 "  type:   std::runtime_error\n"
                                 "  what(): boom\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--mode=exit"}, 0, "", "deleted after 3 ticks\n"},
        {{"--mode=exit", "--code=3"}, 3, "", "deleted after 3 ticks\n"},
        {{"--mode=signal", "--code=5"}, 5, "", deleted},
        {{"--mode=usage"}, 1, "", "bad\nhelp\n"},
        {{"--bogus"},
         1,
         "",
         "Unknown option --bogus\nUsage: " + probe + " [--help] [-m|--mode=MODE] [-c|--code=N]\n"},
        {{"--help"},
         1,
         "",
         "Help for " + probe + ":\n" + "\nUsage:\n  " + probe + " [options]\n\n" +
             "Options:\n"
             "      --help       Displays this help\n"
             "  -m, --mode=MODE  What to do\n"
             "  -c, --code=N     Exit code\n\n"},
        {{"--mode=throw"}, 124, "", uncaught + deleted},
        {{"--mode=create-fails"},
         124,
         "",
         "An uncaught exception occurred.\n"
         "  type:   std::runtime_error\n"
         "  what(): cannot create\n"},
        {{"--mode=second"},
         124,
         "",
         "An uncaught exception occurred.\n"
         "  type:   std::logic_error\n"
         "  what(): instance already exists\n" +
             deleted},
        // Only the innermost reporter is asked.
        {{"--mode=reported"}, 124, "inner reporter: boom\n", deleted},
        {{"--mode=unreported"}, 124, "inner reporter: boom\n", uncaught + deleted},
        {{"--mode=failing-reporter"}, 124, "inner reporter: boom\n", uncaught + deleted},
    };
    for (const Case &c : cases) {
        const ChildResult result = launch_probe({.args = c.args});
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(result.err, c.err) << c.args[0];
    }
}

TEST(Application, KeepsTheStatusWhenTheErrorConsoleIsClosed)
{
    EXPECT_EQ(launch_probe({.args = {"--mode=throw"}, .close_stderr = true}).status, 124);
    EXPECT_EQ(launch_probe({.args = {"--bogus"}, .close_stderr = true}).status, 1);
}

class ProgramName : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = real_path(make_temp_dir());
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(symlink(QOR_APP_PROBE, (dir + "/alias").c_str()), 0);
    }

    void TearDown() override
    {
        unlink((dir + "/alias").c_str());
        rmdir(dir.c_str());
    }

    // The application name and the startup command that the probe prints.
    static std::string started(const Launch &launch)
    {
        Launch named = launch;
        named.args = {"--mode=name"};
        const ChildResult result = launch_probe(named);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    std::string dir;
    const std::string probe = real_path(QOR_APP_PROBE);
    const std::string probe_started = "qor_app_probe\n" + probe + "\n";
};

TEST_F(ProgramName, IsTheResolvedProgramFile)
{
    EXPECT_EQ(started({.argv0 = probe}), probe_started);
    EXPECT_EQ(started({.argv0 = dir + "/alias"}), probe_started);
    EXPECT_EQ(started({.argv0 = "./alias", .cwd = dir}), probe_started);
    EXPECT_EQ(started({.argv0 = "alias", .path = "/nonexistent:" + dir}), probe_started);

    // An empty entry of PATH is the working directory, in its turn: before a later entry that
    // holds a program of the name.
    const std::string other = real_path(make_temp_dir());
    ASSERT_FALSE(other.empty());
    std::ofstream(other + "/alias") << "#!/bin/sh\n";
    ASSERT_EQ(chmod((other + "/alias").c_str(), 0755), 0);
    EXPECT_EQ(started({.argv0 = "alias", .path = ":" + other, .cwd = dir}), probe_started);
    EXPECT_EQ(started({.argv0 = "alias", .path = other + ":", .cwd = dir}),
              "qor_app_probe\n" + other + "/alias\n");
    unlink((other + "/alias").c_str());
    rmdir(other.c_str());
}

// As the system reads the path it started the program by: the link before "..".
TEST_F(ProgramName, FollowsLinksBeforeParents)
{
    ASSERT_EQ(mkdir((dir + "/A").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/A/B").c_str(), 0700), 0);
    ASSERT_EQ(symlink("A/B", (dir + "/L").c_str()), 0);
    ASSERT_EQ(symlink(QOR_APP_PROBE, (dir + "/A/beside").c_str()), 0);
    // By its text, "L/../beside" would be "beside" of the working directory, which is not.
    EXPECT_EQ(started({.argv0 = "L/../beside", .cwd = dir}), probe_started);
    EXPECT_EQ(started({.argv0 = "beside", .path = dir + "/L/..", .cwd = dir}), probe_started);
    unlink((dir + "/A/beside").c_str());
    unlink((dir + "/L").c_str());
    rmdir((dir + "/A/B").c_str());
    rmdir((dir + "/A").c_str());

    // A backslash is part of a name: the command keeps it.
    const std::string odd = dir + "/my\\bin";
    ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
    std::filesystem::copy_file(QOR_APP_PROBE, odd + "/qor_app_probe");
    EXPECT_EQ(started({.argv0 = odd + "/qor_app_probe"}),
              "qor_app_probe\n" + odd + "/qor_app_probe\n");
    unlink((odd + "/qor_app_probe").c_str());
    rmdir(odd.c_str());
}

// As the shell runs a bare name: an entry of PATH before the program's that holds something of
// its name that cannot be run is passed over.
TEST_F(ProgramName, IsTheFileTheShellWouldRun)
{
    const std::string decoys = real_path(make_temp_dir());
    ASSERT_FALSE(decoys.empty());
    const std::string decoy = decoys + "/alias";
    const auto make_directory = [&] {
        ASSERT_EQ(mkdir(decoy.c_str(), 0755), 0);
    };
    const auto make_plain_file = [&] {
        std::ofstream(decoy) << "#!/bin/sh\n";
        ASSERT_EQ(chmod(decoy.c_str(), 0644), 0);
    };
    struct Case {
        std::string name;
        std::function<void()> make;
        Launch launch;
    };
    const Case cases[] = {
        {"a directory", make_directory, {.argv0 = "alias", .path = decoys + ":" + dir}},
        {"a file of mode 0644", make_plain_file, {.argv0 = "alias", .path = decoys + ":" + dir}},
        {"a directory of the working directory, through \".\"",
         make_directory,
         {.argv0 = "alias", .path = ".:" + dir, .cwd = decoys}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_EQ(started(c.launch), probe_started);
        std::filesystem::remove(decoy);
    }

    // Nothing of PATH can be run: the command is resolved by its text, not to the directory.
    make_directory();
    const std::string empty = real_path(make_temp_dir());
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(started({.argv0 = "alias", .path = decoys, .cwd = empty}),
              "qor_app_probe\n" + empty + "/alias\n");
    rmdir(empty.c_str());
    std::filesystem::remove(decoy);
    rmdir(decoys.c_str());
}

TEST_F(ProgramName, FallsBackToTheCommandAsGiven)
{
    // Not found in PATH: resolved against the working directory.
    EXPECT_EQ(started({.argv0 = "alias", .path = "/nonexistent", .cwd = dir}), probe_started);
    // No PATH and no working directory: nothing can be resolved, yet the program starts.
    const std::string removed = make_temp_dir();
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(started({.argv0 = "alias", .cwd = removed, .remove_cwd = true}),
              "qor_app_probe\n./alias\n");
    rmdir(removed.c_str());
    // An empty argv[0] stands for "./application".
    EXPECT_EQ(started({.argv0 = "", .cwd = dir}), "qor_app_probe\n" + dir + "/application\n");
}

// A hard link where the file system takes one, else a copy.
void install(const std::string &program, const std::string &path)
{
    std::error_code linked;
    std::filesystem::create_hard_link(program, path, linked);
    if (linked)
        std::filesystem::copy_file(program, path);
}

// The name and the installation are those of the file that the system runs, whatever argv[0]
// says: a shell may have run the program by a PATH entry that it expanded ("~/bin") or from
// where it remembered it, and any caller may name it otherwise. The command stays as argv[0]
// reaches it, for whatever reads it.
TEST_F(ProgramName, TheInstallationIsThatOfTheFileThatRuns)
{
    namespace stdfs = std::filesystem;
    stdfs::create_directories(dir + "/own/bin");
    stdfs::create_directories(dir + "/other/bin");
    install(QOR_APP_PROBE, dir + "/other/bin/tool");
    const std::string own = dir + "/own/bin/tool";
    const std::string other_first = dir + "/other/bin";
    const std::string data = dir + "/own/share/tool";
    struct Case {
        std::string what;
        Launch launch;
        std::string out;
    };
    const Case cases[] = {
        {"its own name, another installation's program first in PATH",
         {.argv0 = "tool", .program = own, .path = other_first},
         "tool\n" + other_first + "/tool\n" + data + "\n"},
        {"another name",
         {.argv0 = "demo", .program = own, .path = other_first, .cwd = dir},
         "tool\n" + dir + "/demo\n" + data + "\n"},
        {"the other installation's path",
         {.argv0 = other_first + "/tool", .program = own},
         "tool\n" + other_first + "/tool\n" + data + "\n"},
        // As a program replaced by an upgrade as it runs: the system marks its path.
        {"removed as it starts",
         {.argv0 = "tool", .program = own, .remove_program = true, .path = other_first},
         "tool\n" + other_first + "/tool\n" + data + "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!stdfs::exists(own))
            install(QOR_APP_PROBE, own);
        Launch launch = c.launch;
        launch.args = {"--mode=installation"};
        const ChildResult result = launch_probe(launch);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }

    // A file whose name ends as the system marks a removed one's keeps its name.
    const std::string marked = dir + "/own/bin/tool (deleted)";
    install(QOR_APP_PROBE, marked);
    const ChildResult result = launch_probe(
        {.argv0 = "tool", .program = marked, .args = {"--mode=installation"}, .path = other_first});
    EXPECT_EQ(result.out,
              "tool (deleted)\n" + other_first + "/tool\n" + dir + "/own/share/tool (deleted)\n");
    stdfs::remove_all(dir + "/own");
    stdfs::remove_all(dir + "/other");
}

// Started through its dynamic loader run as a command, whose file is then the system's record of
// the running file: the program's file is the one that the loader runs, found as the loader found
// it, from the working directory, whatever argv[0] the loader was asked to give.
TEST_F(ProgramName, ThroughTheDynamicLoaderTheFileIsTheOneItRuns)
{
    namespace stdfs = std::filesystem;
    stdfs::create_directories(dir + "/own/bin");
    stdfs::create_directories(dir + "/other/bin");
    install(QOR_APP_PROBE, dir + "/own/bin/tool");
    install(QOR_APP_PROBE, dir + "/other/bin/tool");
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    const std::string data = dir + "/own/share/tool\n";
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {"a relative path", {"own/bin/tool"}, "tool\n" + dir + "/own/bin/tool\n" + data},
        {"another argv[0]",
         {"--argv0", "tool", "own/bin/tool"},
         "tool\n" + dir + "/other/bin/tool\n" + data},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch = {
            .argv0 = loader, .program = loader, .path = dir + "/other/bin", .cwd = dir};
        launch.args = c.args;
        launch.args.push_back("--mode=installation");
        const ChildResult result = launch_probe(launch);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    stdfs::remove_all(dir + "/own");
    stdfs::remove_all(dir + "/other");
}

// Without the system's record of the running file (no /proc mounted), the program's file is the
// one that the command reaches, as the shell would have looked it up.
TEST_F(ProgramName, WithoutProcTheFileIsTheOneTheCommandReaches)
{
    // /proc hidden in a mount namespace of the child's own, where the system gives one: asked
    // first, so that a probe that fails in it fails the test.
    const ChildResult hidden = run_in_child([] {
        execlp("unshare", "unshare", "-rm", "mount", "-t", "tmpfs", "none", "/proc",
               static_cast<char *>(nullptr));
        return 98;
    });
    if (hidden.status != 0)
        GTEST_SKIP() << "no mount namespace to hide /proc in: " << hidden.err;
    namespace stdfs = std::filesystem;
    stdfs::create_directories(dir + "/own/bin");
    stdfs::create_directories(dir + "/other/bin");
    install(QOR_APP_PROBE, dir + "/own/bin/tool");
    install(QOR_APP_PROBE, dir + "/other/bin/tool");
    const std::string other_first = dir + "/other/bin:/usr/bin:/bin";
    const std::string own = dir + "/own/bin/tool";
    const ChildResult result = run_in_child([&] {
        if (setenv("PATH", other_first.c_str(), 1) != 0)
            return 97;
        execlp("unshare", "unshare", "-rm", "bash", "-c",
               "mount -t tmpfs none /proc || exit 99; exec -a tool \"$0\" --mode=installation",
               own.c_str(), static_cast<char *>(nullptr));
        return 98;
    });
    stdfs::remove_all(dir + "/own");
    stdfs::remove_all(dir + "/other");
    // The leak checker of a sanitized build cannot work without /proc, and says so at the end.
    if (result.err.find("LeakSanitizer has encountered a fatal error") == std::string::npos) {
        EXPECT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(result.out, "tool\n" + dir + "/other/bin/tool\n" + dir + "/other/share/tool\n");
}

} // namespace
} // namespace Qor
