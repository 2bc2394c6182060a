// The shipped program as a user starts it, under the test's X server with OpenAL Soft's null
// device: its help, a usage error, and the errors of a program away from its data or with
// damaged data. Each message must say what is wrong in its first lines, with the exit code of
// its kind.

#include "core/testchild.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Qor::Show {
namespace {

namespace stdfs = std::filesystem;

// A working directory of the test's own, removed afterwards.
class ScratchDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (stdfs::temp_directory_path() / "qor_glimmerway_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }

    void TearDown() override { stdfs::remove_all(root); }

    // The program in that directory with these arguments; stopped after a minute. With a
    // search path, a bare program name is looked up in it as the shell does.
    Testing::ChildResult run(const std::string &program, std::vector<std::string> args,
                             const std::string &search_path = "") const
    {
        args.insert(args.begin(), program);
        std::vector<std::pair<std::string, std::string>> variables;
        if (!search_path.empty())
            variables.emplace_back("PATH", search_path);
        return exec(program, std::move(args), variables, true);
    }

    // The file with these words as its arguments, argv[0] first, and these variables set.
    Testing::ChildResult
    start(const std::string &file, std::vector<std::string> words,
          const std::vector<std::pair<std::string, std::string>> &variables) const
    {
        return exec(file, std::move(words), variables, false);
    }

    // The program's pack at installed, made of the data directory without the font, whose
    // absence the program's error then names with the pack's path.
    void pack_without_font(const stdfs::path &installed) const
    {
        const stdfs::path data = stdfs::canonical(root) / "work" / "data";
        stdfs::create_directories(data.parent_path());
        stdfs::copy(stdfs::path(QOR_SOURCE_DIR) / "data", data, stdfs::copy_options::recursive);
        stdfs::remove(data / "vga.font");
        stdfs::create_directories(installed.parent_path());
        ASSERT_EQ(run(QOR_PACK_TOOL, {data.string(), installed.string()}).status, 0);
        stdfs::remove_all(data.parent_path());
    }

    stdfs::path root;

private:
    // A bare file name is looked up in PATH where search is set, as the shell does.
    Testing::ChildResult exec(const std::string &file, std::vector<std::string> words,
                              const std::vector<std::pair<std::string, std::string>> &variables,
                              bool search) const
    {
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        return Testing::run_in_child([&] {
            if (chdir(root.c_str()) != 0)
                return 201;
            for (const auto &[name, value] : variables)
                if (setenv(name.c_str(), value.c_str(), 1) != 0)
                    return 203;
            alarm(60);
            if (search)
                execvp(file.c_str(), argv.data());
            else
                execv(file.c_str(), argv.data());
            return 202;
        });
    }
};

// The program at path, as a hard link where the file system takes one, else a copy.
void install_program(const stdfs::path &path)
{
    stdfs::create_directories(path.parent_path());
    std::error_code linked;
    stdfs::create_hard_link(QOR_GLIMMERWAY, path, linked);
    if (linked)
        stdfs::copy_file(QOR_GLIMMERWAY, path);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using testing::ElementsAre;
using testing::MatchesRegex;
using testing::StartsWith;

const std::string program = QOR_GLIMMERWAY;

TEST_F(ScratchDirectory, HelpAndABadOption)
{
    const Testing::ChildResult help = run(program, {"--help"});
    EXPECT_EQ(help.status, 1);
    const std::vector<std::string> help_lines = lines_of(help.err);
    ASSERT_GE(help_lines.size(), 4u) << help.err;
    EXPECT_EQ(help_lines[0], "Help for " + program + ":");
    EXPECT_EQ(help_lines[3], "  " + program + " [options]");
    EXPECT_EQ(help.out, "");

    const Testing::ChildResult bad = run(program, {"--fast"});
    EXPECT_EQ(bad.status, 1);
    const std::vector<std::string> bad_lines = lines_of(bad.err);
    ASSERT_GE(bad_lines.size(), 2u) << bad.err;
    EXPECT_EQ(bad_lines[0], "Unknown option --fast");
    EXPECT_THAT(bad_lines[1], StartsWith("Usage: " + program + " [--help] [-f|--fullscreen"));
}

// Neither a data directory nor the pack in the working directory, and none beside the program
// or in its installation. A file named "data" is no data directory: the show looks for its pack.
// A pipe or a directory of the pack's name is no pack, refused by name, where the pipe blocked
// the show for ever. The installation's pipe is the one named, where the working directory's
// name was.
TEST_F(ScratchDirectory, AwayFromItsPack)
{
    stdfs::create_directory(root / "bin");
    const stdfs::path copy = root / "bin" / "glimmerway";
    std::error_code linked;
    stdfs::create_hard_link(program, copy, linked);
    if (linked)
        stdfs::copy_file(program, copy);

    const stdfs::path pack = root / "vilkkuvuus.qdp";
    const stdfs::path installed =
        stdfs::canonical(root) / "share" / "glimmerway" / "vilkkuvuus.qdp";
    const auto make_installed_pipe = [&] {
        stdfs::create_directories(installed.parent_path());
        ASSERT_EQ(::mkfifo(installed.c_str(), 0600), 0);
    };
    struct Case {
        std::string name;
        std::function<void()> make;
        std::string type;
        std::string what;
    };
    const Case cases[] = {
        {"no data", [] {}, "Qor::IO::file_not_found", "vilkkuvuus.qdp"},
        {"a file named data", [&] { std::ofstream(root / "data") << "notes\n"; },
         "Qor::IO::file_not_found", "vilkkuvuus.qdp"},
        {"a pipe named as the pack", [&] { ASSERT_EQ(::mkfifo(pack.c_str(), 0600), 0); },
         "Qor::DataFile::data_error", "vilkkuvuus.qdp: not a regular file"},
        {"a directory named as the pack", [&] { stdfs::create_directory(pack); },
         "Qor::DataFile::data_error", "vilkkuvuus.qdp: not a regular file"},
        {"a pipe as the installation's pack", make_installed_pipe, "Qor::DataFile::data_error",
         installed.string() + ": not a regular file"},
        {"a pipe as the installation's pack, a directory named as the pack",
         [&] {
             make_installed_pipe();
             stdfs::create_directory(pack);
         },
         "Qor::DataFile::data_error", installed.string() + ": not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove(pack);
        stdfs::remove_all(root / "share");
        c.make();
        const Testing::ChildResult result = run(copy.string(), {"-w"});
        EXPECT_EQ(result.status, 124);
        EXPECT_THAT(lines_of(result.err),
                    ElementsAre("An uncaught exception occurred.", "  type:   " + c.type,
                                "  what(): " + c.what));
    }
}

// An installed program started by a path with a link and "..", or by its name from a PATH whose
// earlier entries hold a directory or a file of that name that the shell passes over: the
// program finds its own installation's pack as the system started it, not one where the text
// of the path or a passed-over entry would lead.
TEST_F(ScratchDirectory, FindsItsInstallationAsTheSystemStartedIt)
{
    const stdfs::path real_root = stdfs::canonical(root);
    const stdfs::path prefix = real_root / "X" / "pfx";
    stdfs::create_directories(real_root / "X" / "A");
    stdfs::create_directory_symlink("X/A", real_root / "L");
    install_program(prefix / "bin" / "glimmerway");
    const stdfs::path installed = prefix / "share" / "glimmerway" / "vilkkuvuus.qdp";
    ASSERT_NO_FATAL_FAILURE(pack_without_font(installed));
    // Where "L/.." would lead by its text.
    stdfs::create_directories(real_root / "pfx" / "share" / "glimmerway");
    std::ofstream(real_root / "pfx" / "share" / "glimmerway" / "vilkkuvuus.qdp") << "decoy\n";

    // That decoy's installation holds something named as the program, which cannot be run.
    const stdfs::path decoy_bin = real_root / "pfx" / "bin";
    const stdfs::path decoy = decoy_bin / "glimmerway";
    stdfs::create_directories(decoy_bin);
    const std::string search_path = decoy_bin.string() + ":" + (prefix / "bin").string();
    struct Case {
        std::string name;
        std::function<void()> make;
        std::string command;
        std::string search_path;
    };
    const Case cases[] = {
        {"a link and \"..\"", [] {}, "L/../pfx/bin/glimmerway", ""},
        {"a directory before it in PATH", [&] { stdfs::create_directory(decoy); }, "glimmerway",
         search_path},
        {"a file of mode 0644 before it in PATH",
         [&] {
             std::ofstream(decoy) << "#!/bin/sh\n";
             stdfs::permissions(decoy, stdfs::perms(0644));
         },
         "glimmerway", search_path},
        {"a directory of the working directory, through \".\" in PATH",
         [&] { stdfs::create_directory(root / "glimmerway"); }, "glimmerway",
         ".:" + (prefix / "bin").string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove(decoy);
        stdfs::remove(root / "glimmerway");
        c.make();
        const Testing::ChildResult result = run(c.command, {"-w"}, c.search_path);
        EXPECT_EQ(result.status, 124);
        EXPECT_THAT(lines_of(result.err),
                    ElementsAre("An uncaught exception occurred.", "  type:   Qor::key_error",
                                "  what(): \"vga.font\" not in " + installed.string()));
    }
}

// The installed program started under another argv[0], by bash from a PATH entry that it
// expands ("~/bin") or from where it remembered it, or by its dynamic loader run as a command,
// while another installation, whose pack is damaged, comes first in PATH: the program finds the
// installation of the file that runs, whose pack lacks the font, never the other's.
TEST_F(ScratchDirectory, FindsItsInstallationWhateverNameStartedIt)
{
    const stdfs::path real_root = stdfs::canonical(root);
    const stdfs::path own = real_root / "own";
    const stdfs::path other = real_root / "other";
    install_program(own / "bin" / "glimmerway");
    install_program(other / "bin" / "glimmerway");
    const stdfs::path installed = own / "share" / "glimmerway" / "vilkkuvuus.qdp";
    ASSERT_NO_FATAL_FAILURE(pack_without_font(installed));
    stdfs::create_directories(other / "share" / "glimmerway");
    std::ofstream(other / "share" / "glimmerway" / "vilkkuvuus.qdp") << "damaged\n";

    const std::string own_program = (own / "bin" / "glimmerway").string();
    const std::string other_first = (other / "bin").string() + ":/usr/bin:/bin";
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    struct Case {
        std::string name;
        std::string file;
        std::vector<std::string> words;
        std::vector<std::pair<std::string, std::string>> variables;
    };
    const Case cases[] = {
        {"its own name", own_program, {"glimmerway", "-w"}, {{"PATH", other_first}}},
        {"another name", own_program, {"vilkku", "-w"}, {{"PATH", other_first}}},
        {"bash, from \"~/bin\" in PATH",
         "/bin/bash",
         {"bash", "-c", "glimmerway -w"},
         {{"HOME", own.string()}, {"PATH", "~/bin:" + other_first}}},
        {"bash, from where it remembered it",
         "/bin/bash",
         {"bash", "-c", "hash -p '" + own_program + "' glimmerway; glimmerway -w"},
         {{"PATH", other_first}}},
        // Where the system's record of the running file is the loader.
        {"its dynamic loader, by a relative path",
         loader,
         {loader, "own/bin/glimmerway", "-w"},
         {{"PATH", other_first}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Testing::ChildResult result = start(c.file, c.words, c.variables);
        EXPECT_EQ(result.status, 124);
        EXPECT_THAT(lines_of(result.err),
                    ElementsAre("An uncaught exception occurred.", "  type:   Qor::key_error",
                                "  what(): \"vga.font\" not in " + installed.string()));
    }
}

// A "data" directory that is another program's is taken for the show's: the error names what
// the show looked for there.
TEST_F(ScratchDirectory, WithAnotherProgramsDataDirectory)
{
    stdfs::create_directory(root / "data");
    const Testing::ChildResult result = run(program, {"-w"});
    EXPECT_EQ(result.status, 124);
    EXPECT_THAT(lines_of(result.err),
                ElementsAre("An uncaught exception occurred.", "  type:   Qor::IO::file_not_found",
                            "  what(): ./data/pages"));
}

// The show's data with a file changed, from its data directory or from a pack of it: the error
// names the file to mend, or the pack that lacks an item.
TEST_F(ScratchDirectory, DamagedDataIsNamed)
{
    const stdfs::path data = root / "data";
    std::ifstream pipeline_file(stdfs::path(QOR_SOURCE_DIR) / "data" / "code.pip");
    const std::string pipeline((std::istreambuf_iterator<char>(pipeline_file)),
                               std::istreambuf_iterator<char>());
    struct Case {
        std::string file;
        // Removed when null.
        std::optional<std::string> content;
        bool packed;
        std::string type;
        std::string what;
    };
    const std::vector<Case> cases = {
        // No GL offers 64 samples, which the file may ask for.
        {"code.pip", "multisample 64;\n" + pipeline, false, "Qor::GL::invalid_operation",
         "PipelineBuilder::build: code\\.pip needs 64 samples per pixel, the GL context "
         "offers [0-9]+"},
        {"code.pip", "pass \"\" \"scenery\" { };\n", false, "Qor::key_error",
         "\"scene\" not in the passes of code\\.pip"},
        {"code.pip", "", true, "Qor::key_error", "\"scene\" not in the passes of code\\.pip"},
        {"vga.font", std::nullopt, true, "Qor::key_error",
         "\"vga\\.font\" not in vilkkuvuus\\.qdp"},
        {"white.tech", std::nullopt, false, "Qor::key_error",
         "\"white\\.tech\" not in \\./data or \\./data/pages"},
        {"effect2d.mesh", "", true, "Qor::DataFile::data_error",
         "effect2d\\.mesh: nothing to draw: no vertices"},
        // The listings, the sequence and the music, read raw, are named where they were looked
        // for.
        {"fractal.code", std::nullopt, false, "Qor::key_error",
         "\"fractal\\.code\" not in \\./data or \\./data/pages"},
        {"glimmerway.seq", std::nullopt, true, "Qor::key_error",
         "\"glimmerway\\.seq\" not in vilkkuvuus\\.qdp"},
        {"fractal.code", "`x`\n", true, "Qor::DataFile::data_error",
         "vilkkuvuus\\.qdp/fractal\\.code:1:2: Qor::lexical_error \\(conversion of 'x' to "
         "integer \\(base-10\\)\\)"},
        {"greets.code", "<path d=\"M 1.2.3 \"/>\n", true, "Qor::DataFile::data_error",
         "vilkkuvuus\\.qdp/greets\\.code:1:12: Qor::lexical_error \\(conversion of "
         "'1\\.2\\.3' to floating-point\\)"},
        {"glimmerway.seq", "bogus;\n", true, "Qor::DataFile::data_error",
         "vilkkuvuus\\.qdp/glimmerway\\.seq:1: Qor::DataFile::unknown_keyword \\(bogus\\)"},
        {"glimmerway.seq", "", false, "Qor::DataFile::data_error",
         "\\./data/glimmerway\\.seq: no action on the timeline"},
        {"hohdus-2k.mp3", "noise\n", true, "Qor::DataFile::data_error",
         "vilkkuvuus\\.qdp/hohdus-2k\\.mp3: Qor::AL::unsupported_sound \\(.*\\)"},
        // A missing module is refused at the import that asks for it.
        {"flat.glsl", "import no_such_module;\n", false, "Qor::DataFile::data_error",
         "\\./data/white\\.tech:4: std::runtime_error \\(flat\\.glsl:1: module "
         "no_such_module not found\\)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file +
                     (c.content ? " as \"" + c.content->substr(0, 16) + "\"" : " removed") +
                     (c.packed ? ", packed" : ""));
        stdfs::remove_all(data);
        stdfs::remove(root / "vilkkuvuus.qdp");
        stdfs::copy(stdfs::path(QOR_SOURCE_DIR) / "data", data, stdfs::copy_options::recursive);
        if (c.content)
            std::ofstream(data / c.file, std::ios::trunc) << *c.content;
        else
            stdfs::remove(data / c.file);
        if (c.packed) {
            ASSERT_EQ(run(QOR_PACK_TOOL, {"data", "vilkkuvuus.qdp"}).status, 0);
            stdfs::remove_all(data);
        }

        const Testing::ChildResult result = run(program, {"-w"});
        EXPECT_EQ(result.status, 124);
        EXPECT_THAT(lines_of(result.err),
                    ElementsAre("An uncaught exception occurred.", "  type:   " + c.type,
                                MatchesRegex("  what\\(\\): " + c.what)));
    }
}

// Entries of the data directory with a collection file's name that are no files: refused by
// name, where a directory failed as it was read and a pipe blocked the show for ever.
TEST_F(ScratchDirectory, CollectionFileNamesOnOtherEntriesAreRefused)
{
    const stdfs::path data = root / "data";
    stdfs::copy(stdfs::path(QOR_SOURCE_DIR) / "data", data, stdfs::copy_options::recursive);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a directory");
        stdfs::remove(data / "x.qdc");
        if (pipe)
            ASSERT_EQ(::mkfifo((data / "x.qdc").c_str(), 0600), 0);
        else
            stdfs::create_directory(data / "x.qdc");
        const Testing::ChildResult result = run(program, {"-w"});
        EXPECT_EQ(result.status, 124);
        EXPECT_THAT(lines_of(result.err),
                    ElementsAre("An uncaught exception occurred.",
                                "  type:   Qor::DataFile::data_error",
                                "  what(): ./data/x.qdc: not a regular file"));
    }
}

// An entry of the data directory named like an item that is no regular file is refused by
// name, where a pipe blocked the show for ever as it opened it.
TEST_F(ScratchDirectory, AnItemThatIsAPipeIsRefused)
{
    const stdfs::path data = root / "data";
    stdfs::copy(stdfs::path(QOR_SOURCE_DIR) / "data", data, stdfs::copy_options::recursive);
    stdfs::remove(data / "black.tech");
    ASSERT_EQ(::mkfifo((data / "black.tech").c_str(), 0600), 0);
    const Testing::ChildResult result = run(program, {"-w"});
    EXPECT_EQ(result.status, 124);
    EXPECT_THAT(lines_of(result.err),
                ElementsAre("An uncaught exception occurred.",
                            "  type:   Qor::DataFile::data_error",
                            "  what(): ./data/black.tech: not a regular file"));
}

// Whether the process has path open.
bool has_open(pid_t pid, const stdfs::path &path)
{
    std::error_code error;
    // The process may close descriptors, or end, as they are listed.
    try {
        for (const auto &entry :
             stdfs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
            if (stdfs::read_symlink(entry.path(), error) == path)
                return true;
    } catch (const stdfs::filesystem_error &) {
    }
    return false;
}

// The show's pack cut under it as it plays, as the music streams from it: the show ends with the
// error that names the pack and the item read past the cut (the music, or an item still
// loading), never as if it had played.
TEST_F(ScratchDirectory, APackCutAsItPlaysEndsTheShowWithTheError)
{
    const stdfs::path pack = stdfs::canonical(root) / "vilkkuvuus.qdp";
    stdfs::copy_file(stdfs::path(QOR_GLIMMERWAY).parent_path() / "vilkkuvuus.qdp", pack);
    const std::string errors = (root / "errors").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd == -1 || dup2(fd, 2) == -1 || chdir(root.c_str()) != 0)
            _exit(201);
        alarm(60);
        execl(QOR_GLIMMERWAY, "glimmerway", "-w", static_cast<char *>(nullptr));
        _exit(202);
    }
    ASSERT_GT(pid, 0);
    // Once the show has had its pack open for a while: past its index, loading or playing.
    int status = 0;
    pid_t ended = 0;
    while (!has_open(pid, pack) && (ended = ::waitpid(pid, &status, WNOHANG)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stdfs::resize_file(pack, 140000);
    if (ended == 0)
        ended = ::waitpid(pid, &status, 0);
    ASSERT_EQ(ended, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << status;
    std::ifstream error_file(errors);
    const std::string error((std::istreambuf_iterator<char>(error_file)),
                            std::istreambuf_iterator<char>());
    EXPECT_THAT(lines_of(error),
                ElementsAre("An uncaught exception occurred.",
                            "  type:   Qor::DataFile::data_error",
                            MatchesRegex("  what\\(\\): vilkkuvuus\\.qdp/[^:]+: damaged pack: cut "
                                         "short since it was opened, nothing at byte [0-9]+ of "
                                         "its [0-9]+")));
}

// A fault in a shader module is named at the module's line, within the error of the technique
// that uses it.
TEST_F(ScratchDirectory, DamagedShaderModuleIsNamedAtItsLine)
{
    const stdfs::path data = root / "data";
    stdfs::copy(stdfs::path(QOR_SOURCE_DIR) / "data", data, stdfs::copy_options::recursive);
    std::ifstream module_file(data / "code.glsl");
    std::string module((std::istreambuf_iterator<char>(module_file)),
                       std::istreambuf_iterator<char>());
    const std::string fault = "vec2 centre = origin+";
    const std::size_t at = module.find(fault);
    ASSERT_NE(at, std::string::npos);
    const auto line = 1 + std::count(module.begin(), module.begin() + static_cast<long>(at), '\n');
    module.replace(at, fault.size(), "vec2 centre = orign+");
    std::ofstream(data / "code.glsl", std::ios::trunc) << module;

    const Testing::ChildResult result = run(program, {"-w"});
    EXPECT_EQ(result.status, 124);
    const std::vector<std::string> lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_THAT(lines[2], MatchesRegex("  what\\(\\): \\./data/code\\.tech:[0-9]+: "
                                       "Qor::GL::compile_error \\(code\\.glsl:" +
                                       std::to_string(line) + ": .*orign.*"));
    // The driver's closing newline would leave the close of the message on a line of its own.
    EXPECT_THAT(lines.back(), MatchesRegex("code\\.glsl:[0-9]+: .*\\)"));
}

} // namespace
} // namespace Qor::Show
