#include "datafile/collectionfiles.h"
#include "datafile/collectionitemtypebase.h"
#include "datafile/data_error.h"
#include "datafile/directorysource.h"
#include "datafile/packsource.h"
#include "gl/render/camera.h"
#include "gl/render/mesh.h"
#include "gl/resources/resources.h"
#include "io/seekable.h"
#include "io/testdir.h"
#include "show/servedsubdirectories.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <algorithm>
#include <gtest/gtest.h>

namespace Qor {
namespace {

std::string read_all(IO::Seekable *stream)
{
    std::unique_ptr<IO::Seekable> owned(stream);
    std::string bytes;
    char block[4096];
    while (unsigned n = owned ? owned->read(block, sizeof block) : 0)
        bytes.append(block, n);
    return bytes;
}

// Bytes as a failing check shows them: by their size and a hash, a pack of megabytes too.
std::string fingerprint(std::string_view bytes)
{
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string_view>{}(bytes));
}

void overwrite(const std::string &path, std::uintmax_t offset, std::string_view bytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::list<std::string> names_in(const DataFile::PackSource &source)
{
    std::list<std::string> names;
    for (const auto &info : source.list_files())
        names.push_back(info.name);
    return names;
}

// Signals that end a run, as a user or the system sends them: each one that can be caught.
const std::vector<int> ending_signals = {SIGINT,  SIGTERM, SIGHUP,   SIGQUIT,
                                         SIGUSR1, SIGALRM, SIGRTMIN, SIGRTMAX};

// The tool started in the background, its errors into a file or into the descriptor given, with
// the signals given ignored from its start (as nohup does SIGHUP).
class BackgroundRun {
public:
    BackgroundRun(std::vector<std::string> arguments, const std::string &errors,
                  const std::vector<int> &ignored = {})
    {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        start(std::move(arguments), fd, ignored);
        ::close(fd);
    }
    BackgroundRun(std::vector<std::string> arguments, int errors, const std::vector<int> &ignored)
    {
        start(std::move(arguments), errors, ignored);
    }
    ~BackgroundRun()
    {
        if (!status_)
            wait();
    }
    BackgroundRun(const BackgroundRun &) = delete;
    BackgroundRun &operator=(const BackgroundRun &) = delete;

    pid_t pid() const { return pid_; }
    bool running()
    {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return !status_;
    }
    int wait()
    {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, 0) == pid_)
            status_ = status;
        return status_.value_or(-1);
    }

    // The descriptor by which the run has path open, if it has.
    std::optional<int> descriptor_of(const std::string &path) const
    {
        std::error_code error;
        const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
        // The run may close descriptors, or end, as they are listed.
        try {
            for (const auto &entry : std::filesystem::directory_iterator(fds, error))
                if (std::filesystem::read_symlink(entry.path(), error).string() == path)
                    return std::stoi(entry.path().filename().string());
        } catch (const std::filesystem::filesystem_error &) {
        }
        return std::nullopt;
    }

    // Where the run reads or writes next by the descriptor.
    std::int64_t position(int fd) const
    {
        std::ifstream info("/proc/" + std::to_string(pid_) + "/fdinfo/" + std::to_string(fd));
        std::string key;
        std::int64_t value = -1;
        info >> key >> value;
        return key == "pos:" ? value : -1;
    }

private:
    void start(std::vector<std::string> arguments, int errors, const std::vector<int> &ignored)
    {
        arguments.insert(arguments.begin(), QOR_PACK_TOOL);
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // As a shell starts it, whatever the test's own dispositions, but that the signals
            // that would leave a core file leave none.
            for (const int signal : ending_signals)
                std::signal(signal, SIG_DFL);
            const struct rlimit no_core {};
            ::setrlimit(RLIMIT_CORE, &no_core);
            for (const int signal : ignored)
                std::signal(signal, SIG_IGN);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (errors == -1 || ::dup2(errors, 2) == -1)
                ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The tool started with its errors into a pipe that is full: it waits at its first line, which
// it writes once it has read the directory, before it opens a file to pack or makes a file of
// its own (a "left out" line: the directory needs a subdirectory that is not served).
class HeldRun {
public:
    HeldRun(std::vector<std::string> arguments, const std::vector<int> &ignored = {})
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        read_end_ = fds[0];
        filler_ = fill(fds[1]);
        run_.emplace(std::move(arguments), fds[1], ignored);
        ::close(fds[1]);
    }
    ~HeldRun()
    {
        std::string ignored;
        release(ignored);
        ::close(read_end_);
    }
    HeldRun(const HeldRun &) = delete;
    HeldRun &operator=(const HeldRun &) = delete;

    pid_t pid() const { return run_->pid(); }

    // Whether the run waits at its first line; false when it ended before, or when the system
    // does not tell what the run waits in (its wait would never end).
    bool held()
    {
        const std::string writing_errors = std::to_string(SYS_write) + " 0x2 ";
        while (run_->running()) {
            std::ifstream call("/proc/" + std::to_string(pid()) + "/syscall");
            std::string line;
            if (!std::getline(call, line))
                return false;
            if (line.starts_with(writing_errors))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Lets the run go on to its end: its status, and what it wrote into errors.
    int release(std::string &errors)
    {
        std::string written;
        char block[4096];
        for (;;) {
            const ssize_t n = ::read(read_end_, block, sizeof block);
            if (n == -1 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written.append(block, static_cast<std::size_t>(n));
        }
        errors = written.substr(std::min(filler_, written.size()));
        filler_ = 0;
        return run_->wait();
    }

private:
    // Fills the pipe, so that a write into it waits for a read; the count of bytes.
    static std::size_t fill(int fd)
    {
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        std::size_t count = 0;
        while (::write(fd, "x", 1) == 1)
            ++count;
        ::fcntl(fd, F_SETFL, flags);
        return count;
    }

    int read_end_ = -1;
    std::size_t filler_ = 0;
    std::optional<BackgroundRun> run_;
};

class PackTool : public testing::Test {
protected:
    // The tool's exit status; what it printed is in errors. The shell runs before first (a
    // limit, say).
    int run_tool(const std::string &directory, const std::string &pack,
                 const std::string &options = "", const std::string &before = "")
    {
        return run(options + " '" + directory + "' '" + pack + "'", before);
    }

    int run(const std::string &arguments, const std::string &before = "")
    {
        const std::string command =
            before + " " + QOR_PACK_TOOL + " " + arguments + " 2>'" + dir.path("errors") + "'";
        const int status = std::system(command.c_str());
        errors = dir.content("errors");
        return status;
    }

    // The names in the test's directory, but for the tool's errors.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path("")))
            names.insert(entry.path().filename().string());
        names.erase("errors");
        return names;
    }

    IO::TestDir dir;
    std::string errors;
};

// Every file of the directory is in the pack byte for byte, under its own name, and every
// item type is offered the same names from both.
TEST_F(PackTool, ThePackServesWhatTheDataDirectoryServes)
{
    const std::string data = QOR_SOURCE_DIR "/data";
    const std::string pack = dir.path("data.qdp");
    ASSERT_EQ(run_tool(data, pack), 0);

    // The show adds its subdirectories ("pages") to the data directory's files.
    DataFile::DirectorySource from_dir;
    for (const FS::Path &served : DataFile::served_directories(data, Show::served_subdirectories))
        from_dir.add_directory(served, true);
    std::list<std::string> files;
    for (const auto &[name, path] : from_dir.get_paths())
        if (std::filesystem::is_regular_file(path.str()))
            files.push_back(name);
    DataFile::PackSource from_pack;
    from_pack.add_pack_file(pack);

    ASSERT_EQ(names_in(from_pack), files);
    for (const std::string &name : files)
        EXPECT_EQ(fingerprint(read_all(from_pack.open(name))),
                  fingerprint(read_all(from_dir.open(name))))
            << name;

    GL::Resources resources;
    resources.add_source(from_pack);
    for (const DataFile::CollectionItemTypeBase *type : resources.get_item_types()) {
        EXPECT_EQ(from_pack.get_names(*type), from_dir.get_names(*type));
        // Loaded from the pack, an item finds what it names inside the pack.
        for (const std::string &name : from_pack.get_names(*type))
            EXPECT_NO_THROW(resources.get_var(name, type)) << name;
    }
}

TEST_F(PackTool, NamesOutOfTheOrdinaryAndEmptyFilesPackAndReadBack)
{
    std::filesystem::create_directory(dir.path("in"));
    const std::string odd = "quote\" back\\slash \xc3\xa4.txt";
    dir.create("in/" + odd, "bytes\n");
    dir.create("in/empty", "");
    std::filesystem::create_directory(dir.path("in/pages"));
    dir.create("in/pages/nested", "deep\n");
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("self.qdp")), 0);

    DataFile::PackSource source;
    source.add_pack_file(dir.path("self.qdp"));
    // A subdirectory's file goes in under its own name.
    EXPECT_EQ(names_in(source), (std::list<std::string>{"empty", "nested", odd}));
    EXPECT_EQ(read_all(source.open("nested")), "deep\n");
    EXPECT_EQ(read_all(source.open(odd)), "bytes\n");
    EXPECT_EQ(read_all(source.open("empty")), "");
}

// The directory's collection files are loaded whole by the show: the index declares their items,
// each with its type's keyword, so that the pack serves them. One in "pages" is a plain file to
// the show, and so to the pack.
TEST_F(PackTool, CollectionFilesOfTheDirectoryDeclareTheirItems)
{
    std::filesystem::create_directories(dir.path("in/pages"));
    dir.create("in/set.qdc", "camera \"one.camera\" { orthographic 3 2; };\n"
                             "mesh \"odd \\\"name\\\"\";\n");
    dir.create("in/empty.qdc", "");
    dir.create("in/pages/nested.qdc", "camera \"nested.camera\" { };");
    dir.create("in/plain.camera", "orthographic 4 2;");
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("in.qdp")), 0) << errors;

    GL::Resources resources;
    DataFile::PackSource source;
    source.add_pack_file(dir.path("in.qdp"));
    const DataFile::CollectionItemTypeBase &camera = *resources.get_type<GL::Camera>("");
    EXPECT_EQ(source.get_names(camera), (std::list<std::string>{"one.camera", "plain.camera"}));
    EXPECT_EQ(source.get_names(*resources.get_type<GL::Mesh>("")),
              std::list<std::string>{"odd \"name\""});
    for (const char *plain : {"empty.qdc", "nested.qdc"})
        EXPECT_TRUE(source.is_name_available(camera, plain)) << plain;
    EXPECT_FALSE(source.is_name_available(camera, "set.qdc"));
    EXPECT_EQ(read_all(source.open("set.qdc")), dir.content("in/set.qdc"));

    resources.add_source(source);
    EXPECT_EQ(resources.get<GL::Camera>("one.camera").get_aspect_ratio(), 1.5f);
}

// The tool loads no item, which the item types' loaders in the GL libraries would need: a
// collection file whose item the show refuses is packed, and the show refuses it as it loads
// the pack, naming the pack, the file and the line.
TEST_F(PackTool, ItemsAreCheckedByTheShowAsItLoadsThePack)
{
    struct Case {
        std::string collection;
        std::string error;
    };
    const Case cases[] = {
        {"camera \"c.camera\" { orthographic \"x\"; };\n",
         "/x.qdc:1: Qor::DataFile::invalid_signature (orthographic s)"},
        {"camera \"c.camera\" { };\nkamera \"k.camera\" { };\n",
         "/x.qdc:2: Qor::DataFile::unknown_keyword (kamera)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collection);
        std::filesystem::remove_all(dir.path("in"));
        std::filesystem::create_directories(dir.path("in/pages"));
        dir.create("in/x.qdc", c.collection);
        ASSERT_EQ(run_tool(dir.path("in"), dir.path("in.qdp")), 0) << errors;
        GL::Resources resources;
        DataFile::PackSource source;
        source.add_pack_file(dir.path("in.qdp"));
        resources.add_source(source);
        try {
            source.load_collection_files(resources);
            ADD_FAILURE() << "loaded";
        } catch (const DataFile::data_error &e) {
            EXPECT_EQ(e.what(), dir.path("in.qdp") + c.error);
        }
    }
}

// A file whose times were set back, as "cp -p" and "tar x" do, has a change time later than its
// modification time: read unchanged, it is packed.
TEST_F(PackTool, AFileWhoseTimeWasSetBackIsPacked)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    const std::string file = dir.create("in/old.camera", "orthographic 4 2;");
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24 * 365));
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")), 0) << errors;
    DataFile::PackSource source;
    source.add_pack_file(dir.path("out.qdp"));
    EXPECT_EQ(read_all(source.open("old.camera")), "orthographic 4 2;");
}

// The index's room is kept before the files are read: it holds the items that a collection file
// declares, more than the widest numbers of its one slice could make room for.
TEST_F(PackTool, TheIndexHasRoomForTheItemsOfACollectionFile)
{
    std::filesystem::create_directories(dir.path("in/pages"));
    dir.create("in/set.qdc", "camera \"a.camera\" { };\ncamera \"b.camera\" { };\n"
                             "camera \"c.camera\" { };\n");
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("in.qdp")), 0) << errors;
    GL::Resources resources;
    DataFile::PackSource source;
    source.add_pack_file(dir.path("in.qdp"));
    EXPECT_EQ(source.get_names(*resources.get_type<GL::Camera>("")),
              (std::list<std::string>{"a.camera", "b.camera", "c.camera"}));
}

TEST_F(PackTool, FailureLeavesNoPackBehind)
{
    const std::string pack = dir.path("out.qdp");
    EXPECT_NE(run_tool(dir.path("missing"), pack), 0);
    EXPECT_FALSE(std::filesystem::exists(pack));
    EXPECT_NE(run_tool(QOR_SOURCE_DIR "/data", dir.path("no/such/dir/out.qdp")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path("no")));
    // A collection file whose items cannot be told, named at its line.
    std::filesystem::create_directories(dir.path("bad/pages"));
    const std::string bad = dir.create("bad/bad.qdc", "camera \"a.camera\";\ncamera 3;\n");
    EXPECT_NE(run_tool(dir.path("bad"), pack), 0);
    EXPECT_EQ(errors, "qor-pack: " + bad + ":2: Qor::DataFile::invalid_signature (camera i)\n");
    dir.create("bad/bad.qdc", "camera \"a.camera\" {\n");
    EXPECT_NE(run_tool(dir.path("bad"), pack), 0);
    EXPECT_TRUE(errors.starts_with("qor-pack: " + bad + ":")) << errors;
    EXPECT_FALSE(std::filesystem::exists(pack));

    // An output that is a directory is no place for a pack.
    std::filesystem::create_directory(dir.path("outdir"));
    EXPECT_NE(run_tool(QOR_SOURCE_DIR "/data", dir.path("outdir")), 0);
    EXPECT_EQ(errors, "qor-pack: " + dir.path("outdir") + ": is a directory\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"bad", "outdir"}));
}

// What the show would refuse from the directory, or from its pack, the tool refuses before it
// writes anything, naming both places; the pack written before stays as it was.
TEST_F(PackTool, RefusesWhatTheShowWouldRefuse)
{
    struct Case {
        // Files of the input directory "in", by their paths in it.
        std::vector<std::pair<std::string, std::string>> files;
        // "@" stands for the input directory.
        std::string error;
    };
    const std::string camera = "camera \"a.camera\" { };\n";
    const std::vector<Case> cases = {
        {{{"white.tech", "pass \"\" { };"}, {"x.qdc", "technique \"white.tech\" { };"}},
         "@/x.qdc:1: item \"white.tech\" takes the name of the file @/white.tech"},
        {{{"a.qdc", camera}, {"b.qdc", "\n" + camera}},
         "@/b.qdc:2: item \"a.camera\" is defined twice, first at @/a.qdc:1"},
        {{{"x.qdc", camera + camera}},
         "@/x.qdc:2: item \"a.camera\" is defined twice, first at @/x.qdc:1"},
        {{{"x.qdc", "camera \"x.qdc\" { };"}},
         "@/x.qdc:1: item \"x.qdc\" takes the name of the file @/x.qdc"},
        {{{"x.qdc", "camera \"page1.png\" { };"}, {"pages/page1.png", "png"}},
         "@/x.qdc:1: item \"page1.png\" takes the name of the file @/pages/page1.png"},
        // The show's data directory serves its subdirectories by name too.
        {{{"x.qdc", "camera \"pages\" { };"}, {"pages/page1.png", "png"}},
         "@/x.qdc:1: item \"pages\" takes the name of the file @/pages"},
        // And the names of the other subdirectories, though not their files.
        {{{"x.qdc", "camera \"extra\" { };"}, {"extra/page1.png", "png"}},
         "@/x.qdc:1: item \"extra\" takes the name of the file @/extra"},
        // The show serves its built-in shader modules before its data.
        {{{"x.qdc", "camera \"fade.glsl\" { };"}},
         "@/x.qdc:1: item \"fade.glsl\" takes the name of a built-in shader module"},
        {{{"x.qdc", camera + "technique \"phong.glsl\" { };"}},
         "@/x.qdc:2: item \"phong.glsl\" takes the name of a built-in shader module"},
        {{{"a.qdc", ""}, {"pages/a.qdc", ""}}, "two files named a.qdc: @/a.qdc and @/pages/a.qdc"},
        {{}, "@: no files to pack"},
    };
    const std::string pack = dir.create("out.qdp", "the pack of before");
    const std::string input = dir.path("in");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        std::filesystem::remove_all(input);
        std::filesystem::create_directories(input + "/pages");
        for (const auto &[name, content] : c.files) {
            std::filesystem::create_directories(
                (std::filesystem::path(input) / name).parent_path());
            dir.create("in/" + name, content);
        }
        EXPECT_EQ(run_tool(input, pack) >> 8, 1);
        std::string error = c.error;
        for (std::size_t at = error.find('@'); at != std::string::npos; at = error.find('@'))
            error.replace(at, 1, input);
        EXPECT_EQ(errors, "qor-pack: " + error + "\n");
        EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));
        EXPECT_EQ(entries(), (std::set<std::string>{"in", "out.qdp"}));
    }
}

// Entries that are neither files nor directories would fail, block or be left out as the show
// reads them; a collection file's name on a directory is no collection file.
TEST_F(PackTool, RefusesEntriesThatAreNoFiles)
{
    namespace fs = std::filesystem;
    const fs::path input = dir.path("in");
    struct Entry {
        std::string name;
        std::function<void(const fs::path &)> make;
        std::string error;
    };
    const std::vector<Entry> cases = {
        {"x.qdc", [](const fs::path &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {"d.qdc", [](const fs::path &path) { fs::create_symlink("nowhere.qdc", path); },
         "a link to nothing"},
        {"gone.png", [](const fs::path &path) { fs::create_symlink("nowhere.png", path); },
         "a link to nothing"},
        {"dir.qdc", [](const fs::path &path) { fs::create_directory(path); }, "not a regular file"},
        {"loop.png", [](const fs::path &path) { fs::create_symlink("loop.png", path); },
         "a loop of symbolic links"},
        {"round.png",
         [](const fs::path &path) {
             fs::create_symlink("pages/about.png", path);
             fs::create_symlink("../round.png", path.parent_path() / "pages" / "about.png");
         },
         "a loop of symbolic links"},
    };
    for (const Entry &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(input);
        fs::create_directories(input / "pages");
        dir.create("in/a.camera", "orthographic 4 2;");
        c.make(input / c.name);
        EXPECT_EQ(run_tool(input, dir.path("out.qdp")) >> 8, 1);
        EXPECT_EQ(errors, "qor-pack: " + (input / c.name).string() + ": " + c.error + "\n");
        EXPECT_FALSE(fs::exists(dir.path("out.qdp")));
    }
}

// An output that is one of the files to pack, by any path or link to it, is refused before
// anything is written: the pack would take the file's place.
TEST_F(PackTool, RefusesAnOutputThatIsAFileToPack)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    const std::string sequence = dir.create("in/glimmerway.seq", "sequence");
    const std::string page = dir.create("in/pages/page1.png", "png");
    fs::create_symlink(sequence, dir.path("link.qdp"));
    fs::create_symlink("loop.qdp", dir.path("loop.qdp"));
    fs::create_hard_link(sequence, dir.path("hard.qdp"));
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
    struct Case {
        std::string output;
        std::string error;
    };
    const std::string is = ": the output is the input file ";
    const std::vector<Case> cases = {
        {sequence, sequence + is + sequence},
        {dir.path("in/../in/glimmerway.seq"), dir.path("in/../in/glimmerway.seq") + is + sequence},
        {page, page + is + page},
        {dir.path("link.qdp"), dir.path("link.qdp") + is + sequence},
        {dir.path("hard.qdp"), dir.path("hard.qdp") + is + sequence},
        // Which the pack would replace.
        {dir.path("pipe"), dir.path("pipe") + ": not a regular file"},
        {dir.path("loop.qdp"), dir.path("loop.qdp") + ": a loop of symbolic links"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(run_tool(dir.path("in"), c.output) >> 8, 1);
        EXPECT_EQ(errors, "qor-pack: " + c.error + "\n");
        EXPECT_EQ(dir.content("in/glimmerway.seq"), "sequence");
        EXPECT_EQ(dir.content("in/pages/page1.png"), "png");
        EXPECT_TRUE(fs::is_symlink(dir.path("link.qdp")));
        EXPECT_EQ(entries(),
                  (std::set<std::string>{"hard.qdp", "in", "link.qdp", "loop.qdp", "pipe"}));
    }
}

// DIRECTORY is the directory the system reaches by its path: links are followed before "..",
// and a backslash is part of a name. The output is compared with the files of that directory.
TEST_F(PackTool, ReadsTheDirectoryThatThePathNames)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("A/B"));
    fs::create_directory_symlink("A/B", dir.path("L"));
    for (const std::string data : {"A/data", "data", "my\\data", "my/data"})
        fs::create_directories(dir.path(data + "/pages"));
    dir.create("A/data/glimmerway.seq", "A's");
    dir.create("data/glimmerway.seq", "the working directory's");
    dir.create("my\\data/code.tech", "backslashed");
    dir.create("my/data/code.tech", "slashed");
    const std::string in_dir = "cd '" + dir.path("") + "' &&";
    struct Case {
        std::string directory;
        std::string file;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"L/../data", "glimmerway.seq", "A's"},
        {"my\\data", "code.tech", "backslashed"},
        {"./my\\data/", "code.tech", "backslashed"},
        {"my/data", "code.tech", "slashed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directory);
        fs::remove(dir.path("out.qdp"));
        ASSERT_EQ(run_tool(c.directory, "out.qdp", "", in_dir), 0) << errors;
        DataFile::PackSource source;
        source.add_pack_file(dir.path("out.qdp"));
        EXPECT_EQ(read_all(source.open(c.file)), c.content);

        const std::string output = c.directory + (c.directory.ends_with('/') ? "" : "/") + c.file;
        EXPECT_EQ(run_tool(c.directory, output, "", in_dir) >> 8, 1);
        EXPECT_EQ(errors,
                  "qor-pack: " + output + ": the output is the input file " + output + "\n");
    }
    EXPECT_EQ(dir.content("A/data/glimmerway.seq"), "A's");
    EXPECT_EQ(dir.content("my\\data/code.tech"), "backslashed");

    // Errors name the path as given.
    fs::remove_all(dir.path("my/data"));
    EXPECT_EQ(run_tool("my\\data", "out.qdp", "", in_dir), 0) << errors;
    EXPECT_EQ(run_tool("my\\data", "out.qdp", "--subdirectories=none", in_dir) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: my\\data/none: not found\n");
}

// An output in the directory or in a subdirectory that it serves would change what it serves,
// by any path or link: it is refused before anything is written. One in a subdirectory that
// is left out changes nothing, run after run.
TEST_F(PackTool, RefusesAnOutputThatTheDirectoryWouldServe)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("D/extra"));
    fs::create_directories(dir.path("E"));
    dir.create("D/set.qdc", "camera \"code.camera\" { };");
    dir.create("E/page1.png", "png");
    fs::create_directory_symlink(dir.path("E"), dir.path("D/pages"));
    // A link outside, whose pack would be made inside.
    fs::create_symlink("D/new.qdp", dir.path("into.qdp"));
    const std::string data = dir.path("D");
    const std::string pages = data + "/pages";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {data + "/zz.qdc", data},      {data + "/code.camera", data},
        {data + "/new.qdp", data},     {pages + "/new.qdp", pages},
        {dir.path("E/zz.qdc"), pages}, {dir.path("E/../D/zz.qdc"), data},
        {dir.path("into.qdp"), data},
    };
    const auto served = [&] {
        std::set<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(
                 data, fs::directory_options::follow_directory_symlink))
            names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> before = served();
    for (const auto &[output, directory] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run_tool(data, output) >> 8, 1);
        EXPECT_EQ(errors, "qor-pack: " + output + ": the output is in " + directory +
                              ", which is packed\n");
        EXPECT_EQ(served(), before);
    }
    // "D/pages/.." is the directory that holds E, not D.
    EXPECT_EQ(run_tool(data, pages + "/../out.qdp"), 0) << errors;
    EXPECT_TRUE(fs::exists(dir.path("out.qdp")));
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(run_tool(data, data + "/extra/out.qdp"), 0) << errors;
    EXPECT_TRUE(fs::exists(data + "/extra/out.qdp"));
}

// A subdirectory that is left out serves no name of its own: a file of its name in a served
// subdirectory is packed. Entries that hide a file are still refused.
TEST_F(PackTool, ASubdirectoryLeftOutGivesWayToAFile)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("v/data/extra"));
    fs::create_directories(dir.path("v/data/pages"));
    dir.create("v/data/extra/inside.png", "left out");
    dir.create("v/data/pages/extra", "served");
    const std::string data = dir.path("v/data");
    ASSERT_EQ(run_tool(data, dir.path("out.qdp")), 0) << errors;
    EXPECT_EQ(errors, "qor-pack: left out " + data + "/extra: not a served subdirectory\n");
    DataFile::PackSource source;
    source.add_pack_file(dir.path("out.qdp"));
    EXPECT_EQ(names_in(source), std::list<std::string>{"extra"});
    EXPECT_EQ(read_all(source.open("extra")), "served");

    // The other way round, the subdirectory would hide the file.
    fs::remove_all(dir.path("v/data"));
    fs::create_directories(dir.path("v/data/pages/extra"));
    dir.create("v/data/extra", "hidden");
    EXPECT_EQ(run_tool(data, dir.path("out.qdp")) >> 8, 1);
    EXPECT_EQ(errors,
              "qor-pack: two files named extra: " + data + "/extra and " + data + "/pages/extra\n");
}

// Files are read to their end, whatever size they report: those of /proc report none.
TEST_F(PackTool, ReadsFilesToTheirEnd)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    fs::create_symlink("/proc/version", dir.path("in/version"));
    ASSERT_EQ(fs::file_size("/proc/version"), 0u);
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")), 0) << errors;
    DataFile::PackSource source;
    source.add_pack_file(dir.path("out.qdp"));
    std::ifstream version("/proc/version");
    const std::string expected{std::istreambuf_iterator<char>(version), {}};
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(read_all(source.open("version")), expected);
}

// The errors of entries that cannot be read name them, and say why.
TEST_F(PackTool, UnreadableEntriesAreNamedWithTheReason)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    // Its first page is no memory of the process that reads it.
    const std::string memory = dir.path("in/memory");
    fs::create_symlink("/proc/self/mem", memory);
    EXPECT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: cannot read " + memory + ": Input/output error\n");
    fs::remove(memory);

    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    const std::string file = dir.create("in/code.camera", "orthographic 4 2;");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: cannot read " + file + ": Permission denied\n");
    fs::remove(file);
    fs::permissions(dir.path("in/pages"), fs::perms::none);
    EXPECT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: " + dir.path("in/pages") + ": Permission denied\n");
    fs::permissions(dir.path("in/pages"), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(dir.path("out.qdp")));
}

// The show reads through links to files and to directories, and so does the tool; a loop of
// links is refused by its name.
TEST_F(PackTool, ReadsThroughLinksAsTheShowDoes)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("elsewhere/pages"));
    dir.create("elsewhere/pages/page1.png", "png");
    dir.create("elsewhere/a.camera", "orthographic 4 2;");
    fs::create_directory(dir.path("in"));
    fs::create_directory_symlink(dir.path("elsewhere/pages"), dir.path("in/pages"));
    fs::create_symlink(dir.path("elsewhere/a.camera"), dir.path("in/a.camera"));
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("out.qdp")), 0) << errors;
    EXPECT_EQ(errors, "");
    DataFile::PackSource source;
    source.add_pack_file(dir.path("out.qdp"));
    EXPECT_EQ(names_in(source), (std::list<std::string>{"a.camera", "page1.png"}));
    EXPECT_EQ(read_all(source.open("page1.png")), "png");

    fs::remove(dir.path("in/pages"));
    fs::create_symlink("pages", dir.path("in/pages"));
    EXPECT_EQ(run_tool(dir.path("in"), dir.path("other.qdp")) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: " + dir.path("in/pages") + ": a loop of symbolic links\n");
    EXPECT_FALSE(fs::exists(dir.path("other.qdp")));
}

// The show serves the files of its data directory and of "pages" alone: the tool packs those,
// says which subdirectories it leaves out, and checks the items against the names served.
TEST_F(PackTool, PacksTheSubdirectoriesThatTheShowServes)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(Show::served_subdirectories, std::vector<std::string>{"pages"});
    fs::create_directories(dir.path("in/pages/sub"));
    fs::create_directories(dir.path("in/extra"));
    dir.create("in/pages/page1.png", "png");
    dir.create("in/pages/sub/flat.glsl", "glsl");
    dir.create("in/extra/vga.png", "png");
    dir.create("in/extra/spare.camera", "orthographic 4 2;");
    dir.create("in/set.qdc", "camera \"spare.camera\" { };");
    struct Case {
        std::string options;
        int status;
        // "@" stands for the input directory; for a status of 2, the first line.
        std::string errors;
        std::list<std::string> packed;
    };
    const std::string left_out = ": not a served subdirectory\n";
    const std::vector<Case> cases = {
        {"",
         0,
         "qor-pack: left out @/extra" + left_out + "qor-pack: left out @/pages/sub" + left_out,
         {"page1.png", "set.qdc"}},
        {"--subdirectories=",
         0,
         "qor-pack: left out @/extra" + left_out + "qor-pack: left out @/pages" + left_out,
         {"set.qdc"}},
        {"--subdirectories=extra",
         1,
         "qor-pack: @/set.qdc:1: item \"spare.camera\" takes the name of the file "
         "@/extra/spare.camera\n",
         {}},
        {"--subdirectories=pages,none", 1, "qor-pack: @/none: not found\n", {}},
        {"--subdirectories=set.qdc", 1, "qor-pack: @/set.qdc: not a directory\n", {}},
        {"--subdirectories=pages/sub",
         2,
         "qor-pack: --subdirectories: \"pages/sub\" is not the name of a subdirectory\n",
         {}},
        {"--subdirectories=pages,",
         2,
         "qor-pack: --subdirectories: \"\" is not the name of a subdirectory\n",
         {}},
        // Paths, which a directory could not serve by one name.
        {"--subdirectories=..",
         2,
         "qor-pack: --subdirectories: \"..\" is not the name of a subdirectory\n",
         {}},
        {"--subdirectories=.",
         2,
         "qor-pack: --subdirectories: \".\" is not the name of a subdirectory\n",
         {}},
        {"--subdirectories='a\\b'",
         2,
         "qor-pack: --subdirectories: \"a\\\\b\" is not the name of a subdirectory\n",
         {}},
        {"--subdirectories='..\\..'",
         2,
         "qor-pack: --subdirectories: \"..\\\\..\" is not the name of a subdirectory\n",
         {}},
    };
    const std::string pack = dir.path("out.qdp");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove(pack);
        EXPECT_EQ(run_tool(dir.path("in"), pack, c.options) >> 8, c.status);
        std::string expected = c.errors;
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
            expected.replace(at, 1, dir.path("in"));
        EXPECT_EQ(c.status == 2 ? errors.substr(0, errors.find('\n') + 1) : errors, expected);
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(pack));
            continue;
        }
        DataFile::PackSource source;
        source.add_pack_file(pack);
        EXPECT_EQ(names_in(source), c.packed);
    }
}

// Each run writes a file of its own beside the pack and renames it over the pack: what other
// runs, or anyone, keep there is left alone, also by a run that fails as it writes.
TEST_F(PackTool, WritesThroughAFileOfItsOwn)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    // Beyond the file size limit of the failing run below.
    dir.create("in/big.png", std::string(512 * 1024, 'x'));
    const std::string pack = dir.create("out.qdp", "the pack of before");
    dir.create("out.qdp.part", "another run's");
    dir.create("out.qdp.part-123456", "another run's too");
    const std::set<std::string> before = entries();

    // A write that fails once the file is made, as on a full disk.
    EXPECT_EQ(run_tool(dir.path("in"), pack, "", "ulimit -f 128;") >> 8, 1);
    EXPECT_TRUE(errors.starts_with("qor-pack: cannot write " + pack + ".part-")) << errors;
    EXPECT_TRUE(errors.ends_with(": File too large\n")) << errors;
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));

    // A private pack stays private.
    fs::permissions(pack, static_cast<fs::perms>(0600));
    ASSERT_EQ(run_tool(dir.path("in"), pack), 0) << errors;
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(dir.content("out.qdp.part"), "another run's");
    EXPECT_EQ(dir.content("out.qdp.part-123456"), "another run's too");
    DataFile::PackSource source;
    source.add_pack_file(pack);
    EXPECT_EQ(names_in(source), std::list<std::string>{"big.png"});
    EXPECT_EQ(fs::status(pack).permissions(), static_cast<fs::perms>(0600));

    // A new one is made as any new file is, though the run's own file was its owner's alone.
    ASSERT_EQ(run_tool(dir.path("in"), dir.path("new.qdp")), 0) << errors;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir.path("new.qdp")).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// A file that changes as it is read, in size or in time, is refused by name, and the pack of
// before stays. The run is stopped part way through the file while it is changed.
TEST_F(PackTool, RefusesAFileThatChangesAsItIsRead)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    const std::string big = dir.path("in/big.png");
    const std::string pack = dir.create("out.qdp", "the pack of before");
    const std::uintmax_t size = 64 << 20;
    const auto change_time = [&] {
        struct stat status = {};
        ::stat(big.c_str(), &status);
        return std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    };
    // Each change tells whether the file's status shows it: a change time within the tick of a
    // coarse clock shows nothing, to the tool as to any reader.
    const std::vector<std::function<bool()>> changes = {
        [&] {
            fs::last_write_time(big, fs::last_write_time(big) - std::chrono::hours(1));
            return true;
        },
        [&] {
            fs::resize_file(big, size / 2);
            return true;
        },
        // In place, behind the reader and ahead of it, its time then put back, as rsync
        // --inplace -t does: the change time alone tells.
        [&] {
            const auto before = change_time();
            const fs::file_time_type time = fs::last_write_time(big);
            overwrite(big, 0, "ten bytes!");
            overwrite(big, size - 10, "ten bytes!");
            fs::last_write_time(big, time);
            return change_time() != before;
        },
    };
    for (std::size_t change = 0; change < changes.size(); ++change) {
        SCOPED_TRACE(change);
        bool seen = false;
        for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
            fs::remove(big);
            dir.create("in/big.png", "");
            fs::resize_file(big, size);
            BackgroundRun run({dir.path("in"), pack}, dir.path("errors"));
            while (!seen && run.running()) {
                const std::optional<int> fd = run.descriptor_of(big);
                if (!fd || ::kill(run.pid(), SIGSTOP) != 0)
                    continue;
                const std::int64_t position = run.position(*fd);
                seen = run.descriptor_of(big) == fd && position > 0 &&
                       position < static_cast<std::int64_t>(size);
                if (seen)
                    seen = changes[change]();
                ::kill(run.pid(), SIGCONT);
            }
            const int status = run.wait();
            if (!seen)
                continue;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(dir.content("errors"), "qor-pack: " + big + ": changed as it was read\n");
            EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));
            EXPECT_EQ(entries(), (std::set<std::string>{"in", "out.qdp"}));
        }
        if (!seen)
            GTEST_SKIP() << "no run was seen reading the file";
    }
}

// A signal that ends the run as the pack is written, any that can be caught: the run removes its
// own file, ends by the signal and keeps the pack of before; or, had the run begun to rename its
// file, it finishes. One that the run was started to ignore (SIGHUP under nohup) leaves its file
// alone, and the run writes its pack.
TEST_F(PackTool, ASignalRemovesTheRunsOwnFile)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    dir.create("in/big.png", "");
    fs::resize_file(dir.path("in/big.png"), 64 << 20);
    const std::string pack = dir.path("out.qdp");
    const auto has_part = [&] {
        for (const std::string &name : entries())
            if (name.starts_with("out.qdp.part-"))
                return true;
        return false;
    };
    struct Case {
        int signal;
        bool ignored;
    };
    std::vector<Case> cases;
    for (const int signal : ending_signals)
        cases.push_back({signal, false});
    cases.push_back({SIGHUP, true});
    for (const auto &[signal, ignored] : cases) {
        SCOPED_TRACE(std::to_string(signal) + (ignored ? " ignored" : ""));
        bool seen = false;
        for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
            dir.create("out.qdp", "the pack of before");
            BackgroundRun run({dir.path("in"), pack}, dir.path("errors"),
                              ignored ? std::vector{signal} : std::vector<int>{});
            while (!seen && run.running()) {
                if (!has_part() || ::kill(run.pid(), SIGSTOP) != 0)
                    continue;
                seen = has_part();
                if (seen)
                    ::kill(run.pid(), signal);
                ::kill(run.pid(), SIGCONT);
            }
            const int status = run.wait();
            if (!seen)
                continue;
            EXPECT_EQ(entries(), (std::set<std::string>{"in", "out.qdp"}));
            if (ignored || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << status << ": " << dir.content("errors");
                DataFile::PackSource source;
                source.add_pack_file(pack);
                EXPECT_EQ(names_in(source), std::list<std::string>{"big.png"});
                continue;
            }
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));
        }
        if (!seen)
            GTEST_SKIP() << "no run was seen writing";
    }
}

// Each file is checked again as it is opened: one swapped, once the directory was read, for an
// entry that is no regular file would be packed as nothing (a pipe without a writer, a device
// that reads as empty).
TEST_F(PackTool, RefusesAFileSwappedForNoFileOnceListed)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    fs::create_directories(dir.path("in/extra"));
    dir.create("in/a.camera", "orthographic 4 2;");
    const std::string pack = dir.create("out.qdp", "the pack of before");
    const std::string swapped = dir.path("in/b.png");
    const std::vector<std::pair<std::string, std::function<void()>>> swaps = {
        {"a pipe",
         [&] {
             ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0);
         }},
        {"a link to a device",
         [&] {
             fs::create_symlink("/dev/null", swapped);
         }},
    };
    for (const auto &[what, swap] : swaps) {
        SCOPED_TRACE(what);
        dir.create("in/b.png", "png");
        HeldRun run({dir.path("in"), pack});
        ASSERT_TRUE(run.held());
        fs::remove(swapped);
        swap();
        const int status = run.release(errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(errors, "qor-pack: left out " + dir.path("in/extra") +
                              ": not a served subdirectory\nqor-pack: " + swapped +
                              ": not a regular file\n");
        EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));
        EXPECT_EQ(entries(), (std::set<std::string>{"in", "out.qdp"}));
        fs::remove(swapped);
    }
}

// A signal that the run was started to ignore stays ignored: a run under nohup outlives SIGHUP,
// as one in the background of a script outlives SIGINT, and writes its pack. Started as a shell
// starts it at the prompt, the run ends by the signal and keeps the pack of before.
TEST_F(PackTool, ASignalIgnoredAtTheStartStaysIgnored)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    fs::create_directories(dir.path("in/extra"));
    dir.create("in/a.camera", "orthographic 4 2;");
    const std::string pack = dir.path("out.qdp");
    for (const int signal : {SIGHUP, SIGINT}) {
        for (const bool ignored : {true, false}) {
            SCOPED_TRACE(std::to_string(signal) + (ignored ? " ignored" : " not ignored"));
            dir.create("out.qdp", "the pack of before");
            HeldRun run({dir.path("in"), pack}, ignored ? std::vector{signal} : std::vector<int>{});
            ASSERT_TRUE(run.held());
            ASSERT_EQ(::kill(run.pid(), signal), 0);
            const int status = run.release(errors);
            EXPECT_EQ(entries(), (std::set<std::string>{"in", "out.qdp"}));
            if (!ignored) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                EXPECT_EQ(fingerprint(dir.content("out.qdp")), fingerprint("the pack of before"));
                continue;
            }
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << errors;
            DataFile::PackSource source;
            source.add_pack_file(pack);
            EXPECT_EQ(names_in(source), std::list<std::string>{"a.camera"});
        }
    }
}

// An output that is a link names the pack to replace: the run's own file is made beside that
// pack, renamed over it, and the link stays. Each link is read from the directory that holds
// it, links before "..", as the system reads it; a link to nothing names the pack to make.
TEST_F(PackTool, AnOutputThatIsALinkReplacesThePackItNames)
{
    namespace fs = std::filesystem;
    struct Case {
        // Made in the test's directory: each name and the link's target.
        std::vector<std::pair<std::string, std::string>> links;
        std::string output;
        // Where the pack is written.
        std::string pack;
    };
    const std::vector<Case> cases = {
        {{{"link.qdp", "packs/real.qdp"}}, "link.qdp", "packs/real.qdp"},
        {{{"link.qdp", "packs/real.qdp"}, {"chain.qdp", "link.qdp"}},
         "chain.qdp",
         "packs/real.qdp"},
        {{{"link.qdp", dir.path("packs/real.qdp")}}, "link.qdp", "packs/real.qdp"},
        {{{"dangling.qdp", "packs/new.qdp"}}, "dangling.qdp", "packs/new.qdp"},
        // L/up.qdp is A/B/up.qdp, whose ".." is A.
        {{{"L", "A/B"}, {"A/B/up.qdp", "../real.qdp"}}, "L/up.qdp", "A/real.qdp"},
    };
    const auto made_files = [&] {
        std::set<std::string> names;
        for (const auto &entry : fs::recursive_directory_iterator(dir.path("")))
            if (!entry.is_symlink())
                names.insert(fs::relative(entry.path(), dir.path("")).string());
        names.erase("errors");
        return names;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        for (const auto &entry : fs::directory_iterator(dir.path("")))
            fs::remove_all(entry.path());
        fs::create_directories(dir.path("in/pages"));
        fs::create_directories(dir.path("packs"));
        fs::create_directories(dir.path("A/B"));
        dir.create("in/a.camera", "orthographic 4 2;");
        fs::permissions(dir.create("packs/real.qdp", "the pack of before"),
                        static_cast<fs::perms>(0600));
        for (const auto &[name, target] : c.links)
            fs::create_symlink(target, dir.path(name));
        std::set<std::string> files = made_files();
        files.insert(c.pack);

        ASSERT_EQ(run_tool("in", c.output, "", "cd '" + dir.path("") + "' &&"), 0) << errors;
        for (const auto &[name, target] : c.links) {
            std::error_code not_a_link;
            EXPECT_EQ(fs::read_symlink(dir.path(name), not_a_link).string(), target) << name;
        }
        EXPECT_EQ(made_files(), files);
        DataFile::PackSource source;
        source.add_pack_file(dir.path(c.pack));
        EXPECT_EQ(names_in(source), std::list<std::string>{"a.camera"});
        if (c.pack == "packs/real.qdp") {
            EXPECT_EQ(fs::status(dir.path(c.pack)).permissions(), static_cast<fs::perms>(0600));
        }
    }
}

// Any name that the file system takes names a pack, run after run: the run's own file beside it
// takes a shortened name when the pack's leaves no room for ".part-" and six characters.
TEST_F(PackTool, PackNamesUpToTheFileSystemsLimit)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("in/pages"));
    dir.create("in/a.camera", "orthographic 4 2;");
    const std::size_t limit = NAME_MAX;
    for (const std::size_t length : {limit - 12, limit - 11, limit}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'p') + ".qdp";
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(run_tool(dir.path("in"), dir.path(name)), 0) << errors;
        EXPECT_EQ(entries(), (std::set<std::string>{"in", name}));
        DataFile::PackSource source;
        source.add_pack_file(dir.path(name));
        EXPECT_EQ(names_in(source), std::list<std::string>{"a.camera"});
        fs::remove(dir.path(name));
    }
    // Beyond the limit, no file could have the name.
    const std::string name = std::string(limit + 1 - 4, 'p') + ".qdp";
    EXPECT_EQ(run_tool(dir.path("in"), dir.path(name)) >> 8, 1);
    EXPECT_EQ(errors, "qor-pack: " + dir.path(name) + ": File name too long\n");
    EXPECT_EQ(entries(), std::set<std::string>{"in"});
}

TEST_F(PackTool, CommandLine)
{
    EXPECT_EQ(run("--help >'" + dir.path("help") + "'"), 0);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(dir.content("help").starts_with("usage: qor-pack ")) << dir.content("help");
    const std::string arguments = "'" QOR_SOURCE_DIR "/data' '" + dir.path("x.qdp") + "'";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "qor-pack: needs a DIRECTORY and a PACK"},
        {arguments + " extra", "qor-pack: a word after the PACK: extra"},
        {"--fast " + arguments, "qor-pack: unknown option --fast"},
        // No file could have such a name: the run makes none in the working directory.
        {"'" QOR_SOURCE_DIR "/data' ''", "qor-pack: the PACK is an empty path"},
        {"'' x.qdp", "qor-pack: the DIRECTORY is an empty path"},
    };
    for (const auto &[arguments, error] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(run(arguments, "cd '" + dir.path("") + "' &&") >> 8, 2);
        EXPECT_EQ(errors.substr(0, errors.find('\n')), error);
        EXPECT_TRUE(errors.find("\nusage: qor-pack ") != std::string::npos) << errors;
    }
    EXPECT_EQ(entries(), std::set<std::string>{"help"});
}

} // namespace
} // namespace Qor
