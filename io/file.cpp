/*
 * Opens a file, moves its position and closes it, while reads and writes come from
 * DescriptorStream. The constructor checks its arguments, turns the mode and creation bits into
 * open flags and keeps the descriptor until destruction. Seeking, syncing and closing let the
 * buffers above flush first, as these work through the same descriptor and its one position.
 */
#include "io/file.h"

#include "core/system_error.h"
#include "io/file_already_exists.h"
#include "io/file_not_found.h"
#include "strings/formatter.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor::IO {

namespace {

int open_flags(Mode mode, CreateMode create)
{
    int flags = (mode & M_RDWR) == M_RDWR ? O_RDWR : (mode & M_WRITE) ? O_WRONLY : O_RDONLY;
    // Without M_WRITE the creation bits are dropped, so the default C_CREATE | C_TRUNCATE leaves a
    // file opened for reading as it is.
    if (mode & M_WRITE) {
        if (create & C_CREATE)
            flags |= O_CREAT;
        if (create & C_TRUNCATE)
            flags |= O_TRUNC;
        if (create & C_EXCLUSIVE)
            flags |= O_EXCL;
    }
    if (mode & M_APPEND)
        flags |= O_APPEND;
    if (mode & M_NONBLOCK)
        flags |= O_NONBLOCK;
    if (!(mode & M_INHERIT))
        flags |= O_CLOEXEC;
    return flags;
}

int open_file(const std::string &path, int flags)
{
    for (;;) {
        const int fd = ::open(path.c_str(), flags, 0666);
        if (fd != -1)
            return fd;
        switch (errno) {
        case EINTR:
            continue;
        case ENOENT:
            throw file_not_found(path);
        case EEXIST:
            throw file_already_exists(path);
        default:
            throw system_error(format("open(%s)", path), errno);
        }
    }
}

} // namespace

File::File(const std::string &path, Mode mode, CreateMode create)
{
    // Both checks come before the open, so that a refused call neither creates nor truncates
    // anything.
    if (!(mode & M_RDWR))
        throw std::invalid_argument("File::File mode");
    const bool exclusive = create & C_EXCLUSIVE;
    if (create > 7 || (exclusive && (!(create & C_CREATE) || (create & C_TRUNCATE))))
        throw std::invalid_argument("File::File create");
    set_mode(mode);
    handle_.set_fd(open_file(path, open_flags(mode, create)));
}

File::~File()
{
    // A buffer above that cannot write out its data must not stop the descriptor's release.
    try {
        signal_flush_required.emit();
    } catch (...) {
    }
    sys_close(handle_);
}

SeekOffset File::seek(SeekOffset offset, SeekType type)
{
    const SeekOffset position = announce_flush([&] { return sys_seek(handle_, offset, type); });
    // Reached only when sys_seek succeeds: a seek that throws leaves the eof flag alone.
    set_eof_flag(false);
    return position;
}

SeekOffset File::tell() const
{
    // Seeking by 0 from the current position returns it without moving.
    return sys_seek(handle_, 0, S_CUR);
}

void File::sync()
{
    announce_flush([this] { fsync(handle_.get_fd()); });
    tell_position_kept();
}

bool File::is_regular() const
{
    struct stat status;
    if (fstat(handle_.get_fd(), &status) == -1)
        throw system_error("fstat", errno);
    return S_ISREG(status.st_mode);
}

} // namespace Qor::IO
