#ifndef QOR_IO_HANDLE_H_
#define QOR_IO_HANDLE_H_

#include "io/base.h"

#include <optional>

namespace Qor::IO {

// A descriptor number, -1 meaning none. Copies share the number; the handle never closes it.
class Handle {
public:
    Handle() = default;
    explicit Handle(int fd)
        : fd_(fd)
    {}

    explicit operator bool() const { return fd_ != -1; }
    int get_fd() const { return fd_; }
    void set_fd(int fd) { fd_ = fd; }

private:
    int fd_ = -1;
};

// The system calls that files and the console share. Interrupted calls are repeated; other
// failures throw Qor::system_error naming the call.

void sys_set_blocking(const Handle &handle, bool block);
void sys_set_inherit(const Handle &handle, bool inherit);
// One read; 0 bytes is the end of the data. Nothing (std::nullopt) when a non-blocking
// descriptor has no data yet.
std::optional<unsigned> sys_read(const Handle &handle, char *data, unsigned size);
// One read at offset, which leaves the descriptor's position alone; 0 bytes is the end of the
// data.
unsigned sys_read_at(const Handle &handle, char *data, unsigned size, SeekOffset offset);
// Writes until every byte is written; fewer when a non-blocking descriptor is full, or when
// the system refused the rest (a file size limit, a full disk): that error comes at the next
// call. One that throws wrote nothing.
unsigned sys_write(const Handle &handle, const char *data, unsigned size);
// A position the system refuses (EINVAL) throws bad_seek with the offset and origin asked for.
SeekOffset sys_seek(const Handle &handle, SeekOffset offset, SeekType type);
// Closes a valid handle and makes it invalid.
void sys_close(Handle &handle);

} // namespace Qor::IO

#endif
