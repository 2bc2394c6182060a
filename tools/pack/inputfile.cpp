#include "tools/pack/inputfile.h"

#include "core/system_error.h"
#include "tools/pack/entries.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace Qor::Pack {

namespace {

constexpr std::size_t block_size = 1 << 20;

bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

InputFile::InputFile(int dir_fd, const std::string &name, const std::string &shown)
    : shown_(shown)
    // Not blocking, should a pipe have taken the file's place.
    , fd_(::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
{
    if (fd_.get() == -1) {
        const int code = errno;
        status_of(dir_fd, name, shown);
        throw system_error("cannot read " + shown, code);
    }
    if (::fstat(fd_.get(), &before_) == -1)
        throw system_error("cannot read " + shown);
    if (!S_ISREG(before_.st_mode))
        throw std::runtime_error(shown + ": not a regular file");
}

std::uint64_t InputFile::read(const std::function<void(std::string_view)> &sink)
{
    std::vector<char> block(block_size);
    std::uint64_t count = 0;
    for (;;) {
        const ssize_t n = ::read(fd_.get(), block.data(), block.size());
        if (n == -1 && errno == EINTR)
            continue;
        if (n == -1)
            throw system_error("cannot read " + shown_);
        if (n == 0)
            break;
        sink(std::string_view(block.data(), static_cast<std::size_t>(n)));
        count += static_cast<std::uint64_t>(n);
    }
    check_unchanged(count);
    return count;
}

std::string InputFile::read_all()
{
    std::string content;
    read([&content](std::string_view bytes) { content += bytes; });
    return content;
}

// As archivers tell: a size, modification time or change time of its own, or a size that the
// bytes read do not make (but the none of the files that report none). A writer can put the
// modification time back (touch -r, rsync -t); the change time moves on with any change.
void InputFile::check_unchanged(std::uint64_t count) const
{
    struct stat after;
    if (::fstat(fd_.get(), &after) == -1)
        throw system_error("cannot read " + shown_);
    const bool same_size =
        after.st_size == before_.st_size &&
        (after.st_size == 0 || static_cast<std::uint64_t>(after.st_size) == count);
    if (!same_size || !same_time(after.st_mtim, before_.st_mtim) ||
        !same_time(after.st_ctim, before_.st_ctim))
        throw std::runtime_error(shown_ + ": changed as it was read");
}

} // namespace Qor::Pack
