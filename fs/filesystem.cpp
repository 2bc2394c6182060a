#include "fs/filesystem.h"

#include "core/system_error.h"
#include "fs/not_a_directory.h"
#include "fs/pathutils.h"
#include "strings/formatter.h"
#include "strings/regex.h"
#include "strings/utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Qor::FS {

namespace {

constexpr unsigned max_links = 64;

FileType file_type(mode_t mode)
{
    if (S_ISREG(mode))
        return REGULAR;
    if (S_ISDIR(mode))
        return DIRECTORY;
    if (S_ISLNK(mode))
        return SYMLINK;
    return OTHER;
}

// The status of name in the directory open as dir_fd (AT_FDCWD: the working directory). Works
// on the raw name so that a name read from a directory (which may contain backslashes) reaches
// exactly that file; shown is the path that a failure names.
Stat status(int dir_fd, const std::string &name, const std::string &shown, bool follow)
{
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == -1) {
        if (errno == ENOENT)
            return Stat();
        int code = errno;
        throw system_error(format(follow ? "stat(%s)" : "lstat(%s)", shown), code);
    }
    Stat result(Stat::OwnerInfo{st.st_uid, st.st_gid});
    result.type = file_type(st.st_mode);
    result.size = st.st_size;
    result.alloc_size = static_cast<std::int64_t>(st.st_blocks) * 512;
    result.mtime = Time::TimeStamp(static_cast<std::int64_t>(st.st_mtime) * 1000000);
    return result;
}

// An open directory stream, owning its descriptor.
class Directory {
public:
    explicit Directory(const std::string &text)
        : Directory(::opendir(text.c_str()))
    {}
    ~Directory() { ::closedir(dir_); }
    Directory(const Directory &) = delete;
    Directory &operator=(const Directory &) = delete;

    // Opens the directory name in the directory open as dir_fd without following a symbolic
    // link, even for the last component.
    static Directory open_unfollowed(int dir_fd, const std::string &name)
    {
        int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd == -1)
            throw system_error("opendir");
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            int code = errno;
            ::close(fd);
            throw system_error("opendir", code);
        }
        return Directory(dir);
    }

    int fd() const { return ::dirfd(dir_); }

    // Every remaining name but "." and "..".
    std::list<std::string> names()
    {
        std::list<std::string> names;
        while (std::optional<std::string> name = next())
            names.push_back(*name);
        return names;
    }

private:
    explicit Directory(DIR *dir)
        : dir_(dir)
    {
        if (!dir_)
            throw system_error("opendir");
    }

    // The next name but "." and "..", or nothing at the end.
    std::optional<std::string> next()
    {
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(dir_);
            if (!entry) {
                if (errno != 0)
                    throw system_error("readdir");
                return std::nullopt;
            }
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                return name;
        }
    }

    DIR *dir_;
};

std::list<std::string> list_names(const std::string &text)
{
    return Directory(text).names();
}

void check(int result, const char *place)
{
    if (result == -1)
        throw system_error(place);
}

// Removes the directory name in the directory open as parent_fd, with everything below it;
// text is its path for messages. Entries are reached through the descriptors of their
// directories, and directories are opened without following links: a directory swapped for a
// link while the tree is removed never leads out of the tree, and the depth is not limited by
// the length of a path.
void remove_tree(int parent_fd, const std::string &name, const std::string &text)
{
    Directory dir = Directory::open_unfollowed(parent_fd, name);
    for (const std::string &entry : dir.names()) {
        const std::string entry_text = text + "/" + entry;
        if (status(dir.fd(), entry, entry_text, false).type == DIRECTORY)
            remove_tree(dir.fd(), entry, entry_text);
        else
            check(::unlinkat(dir.fd(), entry.c_str(), 0), "unlink");
    }
    check(::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR), "rmdir");
}

// The entry of dir named like name apart from case, preferring the exact spelling.
std::optional<std::string> find_ignoring_case(const Path &dir, const std::string &name)
{
    std::optional<std::string> found;
    for (const std::string &entry : list_files(dir)) {
        if (entry == name)
            return entry;
        if (!found && strcasecmp(entry, name) == 0)
            found = entry;
    }
    return found;
}

std::list<Path> search_path()
{
    std::list<Path> dirs;
    if (const char *value = std::getenv("PATH"))
        for (const std::string &dir : split(value, ':', -1))
            dirs.emplace_back(dir);
    return dirs;
}

} // namespace

Stat stat(const Path &path)
{
    return status(AT_FDCWD, path.str(), path.str(), true);
}

Stat stat(const Path &dir, const std::string &name)
{
    const std::string path = entry_path(dir, name);
    return status(AT_FDCWD, path, path, true);
}

Stat lstat(const Path &path)
{
    return status(AT_FDCWD, path.str(), path.str(), false);
}

bool exists(const Path &path)
{
    return ::access(path.str().c_str(), F_OK) == 0;
}

void mkdir(const Path &path, int mode)
{
    check(::mkdir(path.str().c_str(), mode), "mkdir");
}

void rmdir(const Path &path)
{
    check(::rmdir(path.str().c_str()), "rmdir");
}

void unlink(const Path &path)
{
    check(::unlink(path.str().c_str()), "unlink");
}

void rename(const Path &from, const Path &to)
{
    check(std::rename(from.str().c_str(), to.str().c_str()), "rename");
}

void chdir(const Path &path)
{
    check(::chdir(path.str().c_str()), "chdir");
}

Path readlink(const Path &path)
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = ::readlink(path.str().c_str(), buffer.data(), buffer.size());
        if (length == -1)
            throw system_error("readlink");
        if (static_cast<std::size_t>(length) < buffer.size())
            return Path(std::string(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

Path getcwd()
{
    std::vector<char> buffer(1024);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            throw system_error("getcwd");
        buffer.resize(buffer.size() * 2);
    }
    return Path(buffer.data());
}

void mkpath(const Path &path, int mode)
{
    Path built;
    for (const std::string &component : path) {
        built /= Path(component);
        Stat st = stat(built);
        if (!st.exists)
            mkdir(built, mode);
        else if (st.type != DIRECTORY)
            throw not_a_directory(built.str());
    }
}

void rmtree(const Path &path)
{
    remove_tree(AT_FDCWD, path.str(), path.str());
}

std::list<std::string> list_filtered(const Path &dir, const std::string &pattern)
{
    Regex regex(pattern);
    std::list<std::string> names = list_names(dir.str());
    names.remove_if([&regex](const std::string &name) { return regex.match(name).empty(); });
    return names;
}

std::list<std::string> list_files(const Path &dir)
{
    return list_names(dir.str());
}

Path realpath(const Path &path)
{
    std::deque<std::string> queue(path.begin(), path.end());
    if (!path.is_absolute()) {
        Path cwd = getcwd();
        queue.insert(queue.begin(), cwd.begin(), cwd.end());
    }

    Path result;
    unsigned links = 0;
    while (!queue.empty()) {
        Path candidate = result / Path(queue.front());
        queue.pop_front();
        if (lstat(candidate).type != SYMLINK) {
            result = candidate;
            continue;
        }
        if (++links > max_links)
            throw std::runtime_error("too many symbolic links");
        Path target = readlink(candidate);
        queue.insert(queue.begin(), target.begin(), target.end());
    }
    return result;
}

Path fix_case(const Path &path)
{
    Path result;
    bool searching = true;
    for (const std::string &component : path) {
        bool needs_search = result.size() > 0 || (component != "/" && component != ".");
        if (searching && needs_search) {
            std::optional<std::string> found =
                find_ignoring_case(result.size() > 0 ? result : Path("."), component);
            if (found) {
                result /= Path(*found);
                continue;
            }
            searching = false;
        }
        result /= Path(component);
    }
    return result;
}

Path path_lookup(const std::string &name, const std::list<Path> &dirs)
{
    // These would name a directory of the list, never a program in it.
    if (name.empty() || name == "." || name == "..")
        return Path();
    for (const Path &dir : dirs) {
        Path candidate = dir / name;
        if (exists(candidate))
            return realpath(candidate);
    }
    return Path();
}

Path path_lookup(const std::string &name)
{
    return path_lookup(name, search_path());
}

const Path &get_bin_dir(const std::string &command)
{
    static std::string cached_command;
    static Path cached_dir;
    if (command == cached_command)
        return cached_dir;

    Path program;
    if (command.find('/') == std::string::npos)
        program = path_lookup(command);
    if (program.size() == 0)
        program = realpath(command);
    // Both made before either is stored, so that a failure keeps the last answer whole.
    Path dir = dirname(program);
    std::string dir_command = command;
    cached_dir = std::move(dir);
    cached_command = std::move(dir_command);
    return cached_dir;
}

} // namespace Qor::FS
