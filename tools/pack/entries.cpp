/*
 * Looks up, opens and lists entries relative to an open directory's descriptor, and turns system
 * failures into exceptions that name the path as shown. status_of() and open_directory() leave the
 * choice of message to refuse_entry(), which reads errno and so must run straight after the failed
 * call.
 */
#include "tools/pack/entries.h"

#include "core/system_error.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace Qor::Pack {

namespace {

// Why name could not be reached, errno telling the system's reason.
[[noreturn]] void refuse_entry(int dir_fd, const std::string &name, const std::string &shown)
{
    // Saved first, as the fstatat() below may overwrite errno.
    const int code = errno;
    struct stat link;
    // ENOENT comes both for a missing name and for a link whose target is missing; a look at the
    // entry itself, unfollowed, tells them apart.
    if (code == ENOENT && ::fstatat(dir_fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(link.st_mode))
        throw std::runtime_error(shown + ": a link to nothing");
    if (code == ENOENT)
        throw std::runtime_error(shown + ": not found");
    if (code == ELOOP)
        throw std::runtime_error(shown + ": a loop of symbolic links");
    if (code == ENOTDIR)
        throw std::runtime_error(shown + ": not a directory");
    throw system_error(shown, code);
}

} // namespace

std::string join(const std::string &dir, const std::string &name)
{
    return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

std::string directory_part(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    // The slash is kept: "a/b" gives "a/", "/x" gives "/", and "x" gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct stat status_of(int dir_fd, const std::string &name, const std::string &shown)
{
    struct stat status;
    if (::fstatat(dir_fd, name.c_str(), &status, 0) == -1)
        refuse_entry(dir_fd, name, shown);
    return status;
}

Descriptor open_directory(int dir_fd, const std::string &name, const std::string &shown)
{
    const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        refuse_entry(dir_fd, name, shown);
    return Descriptor(fd);
}

std::list<std::string> list_names(int dir_fd, const std::string &shown)
{
    // The stream owns a descriptor of its own, and starts at the first entry.
    Descriptor fd(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() == -1)
        throw system_error(shown);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(fd.get()), &::closedir);
    if (!dir)
        throw system_error(shown);
    // From here closedir() closes the descriptor; had fdopendir() failed, fd would still own it
    // and close it.
    fd.release();
    std::list<std::string> names;
    for (;;) {
        // readdir() returns null both at the end and on failure; only errno, cleared before the
        // call, tells which.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (errno != 0)
        throw system_error(shown);
    names.sort();
    return names;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace Qor::Pack
