/*
 * Wraps the descriptor calls behind Handle and turns their results into counts, positions or
 * exceptions. Reads and writes interrupted by a signal are repeated. A descriptor that would block
 * gives std::nullopt from sys_read and a short count from sys_write. Only sys_close changes the
 * handle itself.
 */
#include "io/handle.h"

#include "core/system_error.h"
#include "io/bad_seek.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Qor::IO {

namespace {

int sys_seek_type(SeekType type)
{
    switch (type) {
    case S_BEG:
        return SEEK_SET;
    case S_CUR:
        return SEEK_CUR;
    case S_END:
        return SEEK_END;
    default:
        throw std::invalid_argument("sys_seek_type");
    }
}

bool would_block()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

void sys_set_blocking(const Handle &handle, bool block)
{
    // F_SETFL replaces the status flags together, so the current ones are read first. O_NONBLOCK
    // belongs to the open file description: descriptors duplicated from this one change with it.
    const int flags = fcntl(handle.get_fd(), F_GETFL);
    fcntl(handle.get_fd(), F_SETFL, block ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void sys_set_inherit(const Handle &handle, bool inherit)
{
    const int flags = fcntl(handle.get_fd(), F_GETFD);
    fcntl(handle.get_fd(), F_SETFD, inherit ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC);
}

std::optional<unsigned> sys_read(const Handle &handle, char *data, unsigned size)
{
    for (;;) {
        const ssize_t n = ::read(handle.get_fd(), data, size);
        if (n >= 0)
            return unsigned(n);
        if (would_block())
            return std::nullopt;
        if (errno != EINTR)
            throw system_error("read", errno);
    }
}

unsigned sys_read_at(const Handle &handle, char *data, unsigned size, SeekOffset offset)
{
    for (;;) {
        const ssize_t n = ::pread64(handle.get_fd(), data, size, offset);
        if (n >= 0)
            return unsigned(n);
        if (errno != EINTR)
            throw system_error("pread64", errno);
    }
}

unsigned sys_write(const Handle &handle, const char *data, unsigned size)
{
    // With size 10, a write of 6 followed by ENOSPC returns 6; ENOSPC at the first write throws.
    unsigned written = 0;
    do {
        const ssize_t n = ::write(handle.get_fd(), data + written, size - written);
        if (n > 0)
            written += n;
        else if (n == 0 || would_block())
            break;
        else if (errno != EINTR) {
            // The bytes written so far are out: told as a short count, they are not written
            // again. The system refuses the rest again at the next call, as write(2) does.
            if (written != 0)
                break;
            throw system_error("write", errno);
        }
    } while (written < size);
    return written;
}

SeekOffset sys_seek(const Handle &handle, SeekOffset offset, SeekType type)
{
    const off64_t position = lseek64(handle.get_fd(), offset, sys_seek_type(type));
    if (position == -1) {
        // A pipe cannot seek at all: it fails with ESPIPE and takes the system_error path below.
        if (errno == EINVAL)
            throw bad_seek(offset, type);
        throw system_error("lseek64", errno);
    }
    return position;
}

void sys_close(Handle &handle)
{
    if (!handle)
        return;
    ::close(handle.get_fd());
    // A second sys_close then returns at once instead of closing a number that the system may have
    // given out again.
    handle.set_fd(-1);
}

} // namespace Qor::IO
