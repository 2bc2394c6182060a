/*
 * Runs the file system operations on real files and links, with std::filesystem and plain system
 * calls preparing the trees and giving some of the expected values. The fixture makes a new
 * temporary directory the working directory for each test, so relative names land inside it and
 * absolute results are compared with its root. The working directory, PATH and the cache behind
 * get_bin_dir belong to the whole process, so these tests must not run at the same time in several
 * threads. Error tests compare complete messages, which pins both the named call and the error
 * code.
 */
#include "core/system_error.h"
#include "fs/filesystem.h"
#include "fs/not_a_directory.h"
#include "strings/bad_regex.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace Qor::FS {
namespace {

namespace stdfs = std::filesystem;

// A fresh directory tree under the temporary directory, made the working directory for the
// test and removed afterwards.
class FileSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        old_cwd_ = stdfs::current_path();
        std::string tmpl = (stdfs::temp_directory_path() / "qor_fs_XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so tmpl names the real directory
        // from here on.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Links in the temporary directory's own path are resolved here, because getcwd and
        // realpath return resolved paths and would otherwise differ from root_.
        root_ = stdfs::canonical(tmpl);
        stdfs::current_path(root_);
    }

    void TearDown() override
    {
        // Left before it is removed: the process would otherwise stand in a deleted directory, and
        // the next SetUp could not read its working directory.
        stdfs::current_path(old_cwd_);
        stdfs::remove_all(root_);
    }

    // Absolute path of a name in the tree, as normalised text.
    std::string at(const std::string &name) const
    {
        return Path(root_.string()).str() + "/" + name;
    }

    // Opening the stream creates the file, so empty content still leaves an empty file.
    static void write_file(const std::string &name, const std::string &content = std::string())
    {
        std::ofstream(name) << content;
    }

    stdfs::path old_cwd_;
    stdfs::path root_;
};

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    // A null value unsets the variable. The name is kept as a pointer, so it must live as long as
    // this object.
    ScopedEnv(const char *name, const char *value)
        : name_(name)
    {
        // Copied at once, since the text getenv points to may be changed by the setenv below.
        if (const char *old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char *name_;
    // Empty when the variable was not set, so that the destructor unsets it again instead of
    // leaving it set to an empty text.
    std::optional<std::string> old_;
};

// A directory returns its entries in no fixed order, so listings are sorted before they are
// compared.
std::vector<std::string> sorted(std::list<std::string> names)
{
    names.sort();
    return std::vector<std::string>(names.begin(), names.end());
}

// Returns the message of the expected exception type. Any other type passes through and fails the
// test, and an action that throws nothing gives a text that no expected message equals.
template <typename Exception>
std::string message_of(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.what();
    }
    return "(no exception)";
}

TEST_F(FileSystemTest, StatReportsTypesAndFollowsLinksUnlessAskedNot)
{
    write_file("file", "hello");
    stdfs::create_directory("dir");
    stdfs::create_symlink("file", "link");
    stdfs::create_symlink("missing", "dangling");

    Stat file = stat("file");
    EXPECT_TRUE(file.exists);
    EXPECT_EQ(file.type, REGULAR);
    EXPECT_EQ(file.size, 5);
    // The allocated size depends on the file system, so the expected value comes from the system
    // call, in units of 512 bytes.
    struct stat st;
    ASSERT_EQ(::stat("file", &st), 0);
    EXPECT_EQ(file.alloc_size, st.st_blocks * 512);
    // stat keeps whole seconds scaled to microseconds, so the finer time from the library is cut
    // to seconds before the comparison.
    auto mtime = stdfs::last_write_time("file");
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(mtime).time_since_epoch());
    EXPECT_EQ(file.mtime.raw(), seconds.count() * 1000000);

    EXPECT_EQ(stat("dir").type, DIRECTORY);
    EXPECT_EQ(stat("link").type, REGULAR);
    EXPECT_EQ(lstat("link").type, SYMLINK);
    EXPECT_EQ(lstat("file").type, REGULAR);

    // lstat finds the link itself, while stat and exists go on to its missing target.
    EXPECT_EQ(lstat("dangling").type, SYMLINK);
    EXPECT_FALSE(stat("dangling").exists);
    EXPECT_FALSE(exists("dangling"));
    EXPECT_TRUE(exists("link"));
    EXPECT_TRUE(exists("dir"));

    // Absence is an answer, not an error: ENOENT yields a default Stat, and other failures throw.
    Stat missing = stat("missing");
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.type, OTHER);
    EXPECT_EQ(missing.size, 0);
    EXPECT_EQ(missing.get_owner(), "");
    EXPECT_EQ(missing.get_group(), "");
}

// An entry's name is taken whole: the backslash names neither the file "b" of "a" nor one
// outside the directory.
TEST_F(FileSystemTest, StatsAnEntryByItsWholeName)
{
    mkpath("d/a", 0755);
    write_file("d/a/b", "15 bytes: a, b.");
    write_file("d/a\\b", "20 bytes: a\\b, whole");
    write_file("outside", "outside");
    // The sizes tell the two candidates apart: 20 bytes for the entry with the backslash in its
    // name, 15 for the file b inside a.
    EXPECT_EQ(stat("d", "a\\b").size, 20);
    EXPECT_EQ(stat("d", "a").type, DIRECTORY);
    // A file named outside does exist next to d, so reading the backslash as a separator would
    // find it.
    EXPECT_FALSE(stat("d", "..\\outside").exists);
    write_file("d/..\\outside");
    // The new entry is empty while the file outside d holds 7 bytes, so the size shows that the
    // latter was not reached.
    EXPECT_EQ(stat("d", "..\\outside").size, 0);
}

TEST_F(FileSystemTest, StatThroughAFileNamesTheNormalisedPath)
{
    write_file("file");
    for (bool follow : {true, false}) {
        try {
            // Using a regular file as a directory gives ENOTDIR, which is not taken for absence.
            // The message carries the path as Path writes it, with the double slash reduced and
            // "./" in front.
            follow ? stat("file//x") : lstat("file//x");
            FAIL() << "no exception";
        } catch (const system_error &e) {
            EXPECT_EQ(e.get_code(), ENOTDIR);
            EXPECT_EQ(std::string(e.what()),
                      std::string(follow ? "stat" : "lstat") +
                          "(./file/x): " + system_error::get_message(ENOTDIR));
        }
    }
}

TEST_F(FileSystemTest, NamesOwnersAndFallsBackToTheirIds)
{
    // Giving a file to another owner needs privileges that an ordinary user lacks.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    write_file("mine");
    write_file("orphan");
    ASSERT_EQ(::chown("mine", 0, 0), 0);
    ASSERT_EQ(::chown("orphan", 3999999, 3999998), 0);

    EXPECT_EQ(stat("mine").get_owner(), "root");
    EXPECT_EQ(stat("mine").get_group(), "root");

    Stat orphan = stat("orphan");
    // Copied before any name has been asked for, so the copy must carry the ids to answer by
    // itself.
    Stat copy = orphan;
    EXPECT_EQ(orphan.get_group(), "3999998");
    EXPECT_EQ(orphan.get_owner(), "3999999");
    EXPECT_EQ(copy.get_owner(), "3999999");
}

TEST_F(FileSystemTest, ThinWrappersNameTheFailingCall)
{
    stdfs::create_directory("dir");
    write_file("file");
    struct Case {
        std::string place;
        int code;
        std::function<void()> action;
    };
    // Each action fails for one definite reason, such as EINVAL for reading a link from a regular
    // file, and the expected message is built from the call's name and that code.
    const std::vector<Case> cases = {
        {"mkdir", EEXIST,
         [] {
             mkdir("dir", 0755);
         }},
        {"rmdir", ENOENT,
         [] {
             rmdir("missing");
         }},
        {"unlink", ENOENT,
         [] {
             unlink("missing");
         }},
        {"rename", ENOENT,
         [] {
             rename("missing", "other");
         }},
        {"chdir", ENOTDIR,
         [] {
             chdir("file");
         }},
        {"readlink", EINVAL,
         [] {
             readlink("file");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(message_of<system_error>(c.action),
                  c.place + ": " + system_error::get_message(c.code));
    }

    // The same wrappers on their successful path: the directory is made, renamed and removed, and
    // the file unlinked.
    mkdir("new", 0700);
    rename("new", "renamed");
    EXPECT_EQ(stat("renamed").type, DIRECTORY);
    rmdir("renamed");
    unlink("file");
    EXPECT_FALSE(exists("renamed"));
    EXPECT_FALSE(exists("file"));
}

TEST_F(FileSystemTest, ReadsTheWorkingDirectoryAtAnyDepth)
{
    EXPECT_EQ(getcwd().str(), Path(root_.string()).str());

    // Deeper than a fixed 1024-byte buffer would hold.
    Path deep = ".";
    // 30 components of 60 letters and a slash add 1830 characters to the root. getcwd starts with
    // 1024 bytes and must double its buffer at least once, while the path stays below Linux's
    // limit of 4096.
    for (int i = 0; i < 30; ++i)
        deep /= std::string(60, 'a' + i % 26);
    mkpath(deep, 0755);
    chdir(deep);
    Path expected = Path(root_.string()) / deep;
    ASSERT_GT(expected.str().size(), 1800u);
    EXPECT_EQ(getcwd(), expected);
    // x does not exist: realpath puts the working directory in front and keeps the missing name.
    EXPECT_EQ(realpath("x"), expected / "x");

    // A removed working directory is an error of the call, for realpath too.
    mkdir("gone", 0755);
    chdir("gone");
    // Removed by its absolute path while the process stands in it, which Linux allows. TearDown
    // can still leave, since it goes to an absolute path too.
    rmdir(expected / "gone");
    EXPECT_EQ(message_of<system_error>([] { getcwd(); }),
              "getcwd: " + system_error::get_message(ENOENT));
    // A relative path needs the working directory first, so the failure of getcwd comes out of
    // realpath.
    EXPECT_THROW(realpath("x"), system_error);
}

TEST_F(FileSystemTest, ListsEntriesWithHiddenOnesAndFilters)
{
    stdfs::create_directory("empty");
    EXPECT_TRUE(list_files("empty").empty());

    // Each name tries one part of the pattern below: a.qdc.bak the end anchor, b.QDC the letter
    // case and xqdc the escaped dot.
    for (const char *name : {"a.qdc", "a.qdc.bak", ".hidden", "b.QDC", "xqdc"})
        write_file(name);
    stdfs::create_directory("sub.qdc");
    EXPECT_EQ(sorted(list_files(".")),
              (std::vector<std::string>{".hidden", "a.qdc", "a.qdc.bak", "b.QDC", "empty",
                                        "sub.qdc", "xqdc"}));
    EXPECT_EQ(sorted(list_filtered(".", "\\.qdc$")),
              (std::vector<std::string>{"a.qdc", "sub.qdc"}));
    // The directory is given by its absolute path, yet the anchor still matches at the start of
    // the bare entry name.
    EXPECT_EQ(sorted(list_filtered(root_.string(), "^\\.")), (std::vector<std::string>{".hidden"}));
    EXPECT_EQ(sorted(list_filtered(".", "")), sorted(list_files(".")));

    EXPECT_EQ(message_of<system_error>([] { list_files("missing"); }),
              "opendir: " + system_error::get_message(ENOENT));
    // The pattern is checked before the directory.
    EXPECT_THROW(list_filtered("missing", "("), bad_regex);
}

TEST_F(FileSystemTest, MakesNestedPaths)
{
    mkpath("a/b/c", 0755);
    EXPECT_EQ(stat("a/b/c").type, DIRECTORY);
    // Repeating the call is harmless: each component is found to be a directory and nothing is
    // made.
    mkpath("a/b/c", 0755);
    mkpath(at("a/b/d/e"), 0755);
    EXPECT_EQ(stat("a/b/d/e").type, DIRECTORY);
    mkpath("", 0755);

    write_file("f");
    // The error names the component that is in the way, not the whole path asked for.
    EXPECT_EQ(message_of<not_a_directory>([] { mkpath("f/x", 0755); }), "./f");
    // Path has already folded "a/.." away, so the message names f directly under the root.
    EXPECT_EQ(message_of<not_a_directory>([this] { mkpath(at("a/../f/x/y"), 0755); }), at("f"));
    EXPECT_FALSE(exists("f/x"));
}

TEST_F(FileSystemTest, RemovesTreesWithoutFollowingLinks)
{
    mkpath("outside/keep", 0755);
    write_file("outside/keep/file");
    write_file("victim");

    mkpath("tree/a/b", 0755);
    write_file("tree/a/b/file");
    write_file("tree/.hidden");
    // A link's target counts from the directory holding the link, so this one leads to the outside
    // directory beside the tree, and the next one from tree/a to the victim's name inside the
    // tree.
    stdfs::create_symlink("../outside", "tree/dirlink");
    stdfs::create_symlink("../victim", "tree/a/filelink");
    stdfs::create_symlink("nowhere", "tree/dangling");
    // A backslash is an ordinary byte in a name, not a way out of the tree.
    write_file("tree/..\\victim");
    stdfs::create_directory("tree/..\\outside");

    // Each entry is examined without following links and removed by its raw name relative to its
    // open parent, so links go as links and the names with backslashes stay inside the tree.
    rmtree("tree");
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(exists("outside/keep/file"));
    EXPECT_TRUE(exists("victim"));

    // Naming a linked directory removes nothing behind it.
    stdfs::create_symlink("outside", "toplink");
    // The top directory is opened without following a link as well, so a link given as the root is
    // refused as not being a directory.
    EXPECT_EQ(message_of<system_error>([] { rmtree("toplink"); }),
              "opendir: " + system_error::get_message(ENOTDIR));
    EXPECT_TRUE(exists("outside/keep/file"));
    EXPECT_EQ(lstat("toplink").type, SYMLINK);

    EXPECT_EQ(message_of<system_error>([] { rmtree("missing"); }),
              "opendir: " + system_error::get_message(ENOENT));
}

TEST_F(FileSystemTest, RemovesTreesDeeperThanAPathCanName)
{
    mkdir("deep", 0755);
    chdir("deep");
    const std::string name(200, 'd');
    // 25 names of 200 letters and their slashes make 5025 bytes, more than the 4096 that Linux
    // takes in one path. The tree can thus only be built by stepping into each level.
    for (int i = 0; i < 25; ++i) {
        mkdir(name, 0755);
        chdir(name);
    }
    write_file("file");
    // Back to the root first, since the relative name "deep" is looked up from the working
    // directory.
    chdir(root_.string());

    // The removal reaches each level through its parent's descriptor and keeps one directory open
    // per level, 26 at the deepest point here.
    rmtree("deep");
    EXPECT_FALSE(exists("deep"));
}

TEST_F(FileSystemTest, ResolvesLinks)
{
    mkpath("a/b", 0755);
    mkpath("x/y", 0755);
    // Two links with the same target text in different directories: from a/b it means a/x, which
    // does not exist, and from a it means the real x.
    stdfs::create_symlink("../x", "a/b/l");
    stdfs::create_symlink("../x", "a/l");
    stdfs::create_symlink(root_ / "x", "abs");
    stdfs::create_symlink("a/b/l/y", "chain");
    stdfs::create_symlink("chain", "chain2");

    const std::string base = Path(root_.string()).str();
    struct Case {
        std::string path, resolved;
    };
    // A link's components are put in front of those still to be resolved, so chain2 goes through
    // chain and a/b/l and ends at a/x/y. In "a/b/l/../y" Path folds the ".." before any link is
    // read, which gives a/b/y and not the a/y of a walk through the link.
    const std::vector<Case> cases = {
        {"a/b/l", base + "/a/x"},
        {base + "/a/l", base + "/x"},
        {"abs/y", base + "/x/y"},
        {"chain2", base + "/a/x/y"},
        {"a/b/l/../y", base + "/a/b/y"},
        {"a/missing/more", base + "/a/missing/more"},
        {".", base},
        {"", base},
        {"/", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(realpath(c.path).str(), c.resolved);
    }
}

TEST_F(FileSystemTest, StopsFollowingLinksAfterSixtyFour)
{
    // Two links that name each other never end, so only the count of links stops the walk.
    stdfs::create_symlink("ping", "pong");
    stdfs::create_symlink("pong", "ping");
    EXPECT_EQ(message_of<std::runtime_error>([] { realpath("ping"); }), "too many symbolic links");

    write_file("target");
    std::string previous = "target";
    // l1 points to the target and each later link to the one before it, so resolving l64 follows
    // 64 links, the last number allowed, and l65 follows one more.
    for (int i = 1; i <= 65; ++i) {
        std::string name = "l" + std::to_string(i);
        stdfs::create_symlink(previous, name);
        previous = name;
    }
    EXPECT_EQ(realpath("l64").str(), Path(root_.string()).str() + "/target");
    EXPECT_EQ(message_of<std::runtime_error>([] { realpath("l65"); }), "too many symbolic links");
}

TEST_F(FileSystemTest, FixesTheCaseOfPaths)
{
    mkpath("Data/Sub", 0755);
    write_file("Data/Sub/File.TXT");
    // foo and FOO side by side need a file system that tells letter case apart.
    write_file("Data/foo");
    write_file("Data/FOO");

    const std::string base = Path(root_.string()).str();
    struct Case {
        std::string path, fixed;
    };
    // Once a component is not found, the rest is kept as written, as after NoSuch. The listing
    // leaves out "..", so a path that starts with it is never searched.
    const std::vector<Case> cases = {
        {"data/sub/file.txt", "./Data/Sub/File.TXT"},
        {"./DATA/SUB", "./Data/Sub"},
        {"data/NoSuch/sub", "./Data/NoSuch/sub"},
        {"../x/data", "../x/data"},
        // An exact spelling wins over another one that differs only in case.
        {"data/foo", "./Data/foo"},
        {"data/FOO", "./Data/FOO"},
        {base + "/data/SUB", base + "/Data/Sub"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fix_case(c.path).str(), c.fixed);
    }
    // Going on below a file means listing it as a directory, and that failure is thrown rather
    // than treated as a name not found.
    EXPECT_EQ(message_of<system_error>([] { fix_case("data/sub/file.txt/x"); }),
              "opendir: " + system_error::get_message(ENOTDIR));
}

TEST_F(FileSystemTest, LooksUpProgramsInPath)
{
    mkpath("bin1", 0755);
    mkpath("bin2", 0755);
    mkpath("real", 0755);
    write_file("bin2/tool");
    write_file("bin1/other");
    write_file("real/prog");
    stdfs::create_symlink("../real/prog", "bin1/prog");
    const std::string base = Path(root_.string()).str();

    // bin1 lacks the tool, so the search goes on to bin2. Existence is enough for a hit: these
    // files are never made executable.
    EXPECT_EQ(path_lookup("tool", {"bin1", "bin2"}).str(), base + "/bin2/tool");
    // The answer is the resolved program, not the link through which bin1 offers it.
    EXPECT_EQ(path_lookup("prog", {"bin1", "bin2"}).str(), base + "/real/prog");
    EXPECT_EQ(path_lookup("none", {"bin1", "bin2"}).str(), "");
    EXPECT_EQ(path_lookup("tool", {}).str(), "");
    // No program is named like a directory of the list itself.
    for (const char *name : {"", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(path_lookup(name, {"bin1"}).str(), "");
    }

    {
        // The list has empty entries at its start, middle and end, and bin2 is relative, so it is
        // found from the working directory and still returned as an absolute path.
        ScopedEnv path("PATH", (":" + base + "/bin1::bin2:").c_str());
        EXPECT_EQ(path_lookup("tool").str(), base + "/bin2/tool");
        EXPECT_EQ(path_lookup("prog").str(), base + "/real/prog");
        EXPECT_EQ(path_lookup("none").str(), "");
    }
    {
        ScopedEnv path("PATH", "");
        EXPECT_EQ(path_lookup("tool").str(), "");
    }
    {
        // Here the variable is absent rather than empty, which leaves no directories to search.
        ScopedEnv path("PATH", nullptr);
        EXPECT_EQ(path_lookup("tool").str(), "");
    }
}

// The order of the calls matters: the cache outlives each call and holds a single command with its
// directory, so every new command replaces the answer before it.
TEST_F(FileSystemTest, FindsTheProgramDirectory)
{
    // The cache starts out holding the empty command.
    EXPECT_EQ(get_bin_dir("").str(), "");

    mkpath("bin", 0755);
    mkpath("real", 0755);
    write_file("real/prog");
    stdfs::create_symlink("../real/prog", "bin/prog");
    write_file("local");
    const std::string base = Path(root_.string()).str();

    {
        ScopedEnv path("PATH", (base + "/bin").c_str());
        // Found through PATH and then resolved, so the directory is that of the real file and not
        // of the link.
        EXPECT_EQ(get_bin_dir("prog").str(), base + "/real");
        // A command with a slash skips PATH and is resolved from the working directory.
        EXPECT_EQ(get_bin_dir("./bin/prog").str(), base + "/real");
        // Not in PATH, so it falls back to the file of that name in the working directory.
        EXPECT_EQ(get_bin_dir("local").str(), base);
    }
    {
        ScopedEnv path("PATH", nullptr);
        // "local" has replaced "prog" in the cache, so this is worked out anew: without PATH the
        // command resolves to a missing file in the root, whose directory is the root.
        EXPECT_EQ(get_bin_dir("prog").str(), base);
        // The same command is answered from the cache.
        chdir("bin");
        // From inside bin, a new search would follow the link prog to the real directory, so the
        // old answer shows that the cache was used.
        EXPECT_EQ(get_bin_dir("prog").str(), base);
    }
}

} // namespace
} // namespace Qor::FS
